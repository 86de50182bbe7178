// Whole games from start-up, on the virtual clock: a short run to its end and back into a
// second one, and a long run that plays well past 1000, 1500 and 2000.
#include <gmock/gmock.h>

#include <set>
#include <string>
#include <vector>

#include "tests/forms/game_fixture.h"

namespace veltora::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

int Read(const vcl::TEdit* edit) {
  return vcl::StrToInt(edit->Text);
}

// Only the keys of one window.
Snapshot Of(const Snapshot& all, const std::string& form) {
  Snapshot out;
  for (const auto& [key, value] : all) {
    if (key.starts_with(form + ".")) {
      out[key] = value;
    }
  }
  return out;
}

TEST_F(GameTest, AWholeGameFromStartUpThroughTheRecordIntoASecondRun) {
  EXPECT_TRUE(Form1->Visible);
  EXPECT_FALSE(frmMain->Visible);
  EXPECT_FALSE(frmkiroku->Visible);
  EXPECT_EQ(app.FrontForm(), Form1);
  ASSERT_TRUE(Click(Form1->Button1));
  EXPECT_EQ(app.FrontForm(), frmMain);
  EXPECT_TRUE(Form1->Visible);

  ASSERT_TRUE(Click(frmMain->btnstart));
  Wait(600);
  EXPECT_THAT(VisibleObstacles(), ElementsAre("teki1"));
  EXPECT_EQ(frmMain->lblmetru->Caption.get(), "6");
  ASSERT_TRUE(Click(frmMain->Button2));
  Wait(2400);  // t = 3000: "×" at teki6, the first "●" two rows down the right lane
  EXPECT_THAT(VisibleObstacles(), ElementsAre("teki6"));
  EXPECT_THAT(VisibleItems(), ElementsAre("maru2"));
  EXPECT_TRUE(frmMain->Tmaru->Enabled);
  EXPECT_EQ(frmMain->lblmetru->Caption.get(), "30");
  ASSERT_TRUE(Click(frmMain->Button1));  // back into the left lane, in front of the "×"

  Snapshot inBox;
  Snapshot waitedInBox;
  insideBox = [&] {
    inBox = TakeSnapshot();
    waitedInBox = ChangesOf([&] { Wait(1000); });
  };
  Wait(1500);  // step 9 at t = 4500 meets the star
  ASSERT_THAT(boxes, ElementsAre("終了！"));
  // While the box was open.
  for (const char* timer : {"Tmiti", "Thasi", "Tbatu", "Tsukoa", "Tmaru"}) {
    EXPECT_EQ(inBox.at(std::string("frmMain.") + timer + ".Enabled"), "false") << timer;
  }
  EXPECT_EQ(inBox.at("frmMain.edtteki.Text"), "0");
  EXPECT_EQ(inBox.at("frmMain.edtkaisu1.Text"), "100");
  EXPECT_EQ(inBox.at("frmMain.edtkaisu2.Text"), "100");
  EXPECT_EQ(inBox.at("frmMain.teki9.Visible"), "true");
  EXPECT_EQ(inBox.at("frmMain.maru4.Visible"), "true");
  EXPECT_EQ(inBox.at("frmMain.hosi1.Visible"), "true");
  EXPECT_EQ(inBox.at("frmMain.lblmetru.Caption"), "44");
  EXPECT_EQ(inBox.at("frmkiroku.lblkiroku.Caption"), "44");
  EXPECT_EQ(inBox.at("frmkiroku.lblkiroku.Font.Size"), "150");
  EXPECT_EQ(inBox.at("frmkiroku.lblhiduke.Caption"), "07/04");
  EXPECT_EQ(inBox.at("frmkiroku.Visible"), "false");
  EXPECT_FALSE(Of(waitedInBox, "Form1").empty()) << "the title's frame goes on";
  EXPECT_EQ(Of(waitedInBox, "frmMain"), Snapshot{}) << "the game stands still";
  // After OK.
  EXPECT_TRUE(frmkiroku->Visible);
  EXPECT_EQ(app.FrontForm(), frmkiroku);
  EXPECT_TRUE(frmMain->Visible);
  EXPECT_THAT(VisibleObstacles(), IsEmpty());
  EXPECT_THAT(VisibleItems(), IsEmpty());
  EXPECT_FALSE(frmMain->hosi1->Visible);
  EXPECT_EQ(frmMain->lblmetru->Caption.get(), "0");
  EXPECT_EQ(frmMain->btnstart->Caption.get(), "スタート");
  EXPECT_EQ(frmMain->edtmaru->Text.get(), "5") << "the item step carries over";

  ASSERT_TRUE(Click(frmkiroku->btnmodoru));
  EXPECT_FALSE(frmkiroku->Visible);
  EXPECT_EQ(app.FrontForm(), frmMain);
  EXPECT_EQ(frmkiroku->lblkiroku->Caption.get(), "");

  // The second run: one idle obstacle tick, and the item goes on from row 4.
  ASSERT_TRUE(Click(frmMain->btnstart));
  EXPECT_TRUE(frmMain->hosi1->Visible);
  Wait(500);
  EXPECT_THAT(VisibleObstacles(), IsEmpty());
  Wait(2000);
  EXPECT_THAT(VisibleObstacles(), ElementsAre("teki4"));
  EXPECT_THAT(VisibleItems(), IsEmpty());
  Wait(500);
  EXPECT_THAT(VisibleObstacles(), ElementsAre("teki5"));
  EXPECT_THAT(VisibleItems(), ElementsAre("maru5"));
  EXPECT_EQ(app.ErrorCount(), 0);
}

// A player who knows the obstacle cycle: before each tick the star keeps out of the lane of
// a coming collision, and otherwise waits in the lane of a coming catch.
class LongRunTest : public GameTest {
 protected:
  static constexpr int kLeft = 1;
  static constexpr int kRight = 2;

  // The lane the next obstacle tick checks, or 0.
  int CollisionLane() const {
    const int step = Read(frmMain->edtteki);
    const int phase = Read(frmMain->edtkaisu1);
    if (phase == 100 && step == 8) {
      return frmMain->hosi1->Font.Size == 70 ? kLeft : 0;
    }
    if ((phase == 100 && step == 9) || (phase == 101 && step == 3) || (phase == 102 && step == 3)) {
      return kLeft;
    }
    return phase == 103 && step == 8 ? kRight : 0;
  }

  // The lane the next item tick tests for a catch, or 0.
  int CatchLane() const {
    if (!frmMain->Tmaru->Enabled) {
      return 0;
    }
    const int step = Read(frmMain->edtmaru);
    const int phase = Read(frmMain->edtkaisu2);
    if ((phase == 100 && step == 6) || (phase == 101 && step == 3) || (phase == 102 && step == 7)) {
      return kRight;
    }
    return phase == 103 && step == 6 ? kLeft : 0;
  }

  void Steer(int lane) {
    if (lane == kLeft && frmMain->hosi2->Visible) {
      ASSERT_TRUE(Click(frmMain->Button1));
    } else if (lane == kRight && frmMain->hosi1->Visible) {
      ASSERT_TRUE(Click(frmMain->Button2));
    }
  }

  // One millisecond of good play.
  void PlayWell() {
    const int danger = CollisionLane();
    if (danger != 0) {
      Steer(danger == kLeft ? kRight : kLeft);
    } else {
      Steer(CatchLane());
    }
    Wait(1);
  }

  int Distance() const { return vcl::StrToInt(frmMain->lblmetru->Caption); }

  std::vector<vcl::TColor> EdgeColours() const {
    std::vector<vcl::TColor> colours;
    for (int i = 1; i <= 26; ++i) {
      colours.push_back(
          dynamic_cast<vcl::TPanel*>(frmMain->FindComponent("hasi" + std::to_string(i)))->Color);
    }
    return colours;
  }
};

TEST_F(LongRunTest, PlaysWellPast2000AndTheColourCycleOutlastsTheRun) {
  OpenRace();
  ASSERT_TRUE(Click(frmMain->btnstart));

  // Up to 1000: the star grows to full size on the way.
  while (Distance() < 1000 && boxes.empty() && backend.Now() < 200'000) {
    PlayWell();
  }
  ASSERT_THAT(boxes, IsEmpty()) << "hit at " << Distance();
  ASSERT_GE(Distance(), 1000);
  EXPECT_EQ(frmMain->hosi1->Font.Size.get(), 150);
  EXPECT_EQ(frmMain->hosi2->Font.Size.get(), 150);

  // 1000 to 1499: the road turns black at the first phase-1 edge tick; an aqua catch
  // blackens the star panels.
  bool blackRoad = false;
  bool aquaStar = false;
  while (Distance() < 1500 && boxes.empty()) {
    PlayWell();
    blackRoad = blackRoad || frmMain->dodai->Color == vcl::clBlack;
    aquaStar = aquaStar ||
               (frmMain->hosi1->Font.Color == vcl::clAqua && frmMain->hosi1->Color == vcl::clBlack);
  }
  ASSERT_THAT(boxes, IsEmpty()) << "hit at " << Distance();
  EXPECT_TRUE(blackRoad);
  EXPECT_TRUE(aquaStar);
  EXPECT_TRUE(frmMain->hasi1->Color == vcl::clLime || frmMain->hasi1->Color == vcl::clAqua);

  // From 1500: the edges stop being repainted while their phase still flips.
  while (Distance() < 1510 && boxes.empty()) {
    PlayWell();
  }
  const std::vector<vcl::TColor> frozen = EdgeColours();
  std::set<std::string> phases;
  while (!frmMain->Tcolor->Enabled && boxes.empty() && backend.Now() < 400'000) {
    PlayWell();
    phases.insert(frmMain->edthasi->Text);
    ASSERT_EQ(EdgeColours(), frozen) << "at " << Distance();
  }
  ASSERT_THAT(boxes, IsEmpty()) << "hit at " << Distance();
  ASSERT_TRUE(frmMain->Tcolor->Enabled) << "no catch at 2000 or more by " << Distance();
  EXPECT_GE(Distance(), 2000);
  EXPECT_EQ(phases, (std::set<std::string>{"1", "2"}));
  EXPECT_EQ(frmMain->Tbatu->Interval.get(), 50u);

  // The cycle runs on the star.
  std::set<vcl::TColor> flashed;
  for (int ms = 0; ms < 2100 && boxes.empty(); ++ms) {
    PlayWell();
    flashed.insert(frmMain->hosi1->Font.Color);
  }
  EXPECT_GE(flashed.size(), 7u);

  // Then the player lets the next "×" in.
  std::set<std::string> indexesInBox;
  insideBox = [&] {
    EXPECT_FALSE(frmMain->Tbatu->Enabled);
    EXPECT_TRUE(frmMain->Tcolor->Enabled);
    EXPECT_EQ(frmkiroku->dodai->Color.get(), vcl::clBlack);
    EXPECT_EQ(frmkiroku->lblyonketa->Caption.get(), frmMain->lblmetru->Caption.get());
    for (int tick = 0; tick < 3; ++tick) {
      Wait(300);
      indexesInBox.insert(frmMain->edtcolor->Text);
    }
  };
  while (boxes.empty() && backend.Now() < 500'000) {
    const int danger = CollisionLane();
    if (danger != 0) {
      Steer(danger);
    }
    Wait(1);
  }
  ASSERT_THAT(boxes, ElementsAre("終了！"));
  EXPECT_EQ(indexesInBox.size(), 3u) << "the cycle runs through the box";
  EXPECT_EQ(app.ErrorCount(), 0);

  // After the box the cycle overwrites the reset colour until "戻る" stops it.
  EXPECT_TRUE(frmMain->Tcolor->Enabled);
  const std::string index = frmMain->edtcolor->Text;
  Wait(300);
  EXPECT_NE(frmMain->edtcolor->Text.get(), index);
  ASSERT_TRUE(Click(frmkiroku->btnmodoru));
  EXPECT_FALSE(frmMain->Tcolor->Enabled);
  EXPECT_EQ(frmMain->dodai->Color.get(), vcl::clGray);
  EXPECT_EQ(frmMain->hosi1->Color.get(), vcl::clGray);
  EXPECT_EQ(frmMain->hasi1->Color.get(), vcl::clMoneyGreen);
  EXPECT_EQ(frmMain->hasi2->Color.get(), vcl::clSkyBlue);
  EXPECT_EQ(frmkiroku->dodai->Color.get(), vcl::clHighlight);
  const std::string stopped = frmMain->edtcolor->Text;
  Wait(3000);
  EXPECT_EQ(frmMain->edtcolor->Text.get(), stopped);
}

}  // namespace
}  // namespace veltora::testing
