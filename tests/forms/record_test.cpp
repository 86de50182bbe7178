// The record window's "戻る": the race screen's colours back, the record screen made ready.
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "tests/forms/game_fixture.h"

namespace veltora::testing {
namespace {

using ::testing::ElementsAre;

// Clicks btnmodoru on frmkiroku and checks what that leaves on both windows. SetUp opens the race,
// then moves the colours and captions that the click resets away from their target values, so a
// reset that is skipped shows up in the comparison. One test compares the resulting state and
// another the order of the writes; the others cover a colour cycle that has to stop, a race window
// that was closed, and a run started without the click.
class RecordTest : public GameTest {
 protected:
  // The window as a four-digit run with a black road, black star panels and the colour
  // cycle running leaves it.
  void SetUp() override {
    OpenRace();
    frmMain->dodai->Color = vcl::clBlack;
    frmMain->hosi1->Color = vcl::clBlack;
    frmMain->hosi2->Color = vcl::clBlack;
    // Lime is neither of the two colours the edges go back to, so all 26 count as changed after
    // the click.
    for (int i = 1; i <= 26; ++i) {
      Edge(i)->Color = vcl::clLime;
    }
    frmMain->point1->Visible = true;
    frmMain->Tcolor->Enabled = true;
    frmMain->hosi1->Font.Color = vcl::clPurple;
    frmkiroku->lblkiroku->Caption = "57";
    frmkiroku->lblsanketa->Caption = "350";
    frmkiroku->lblyonketa->Caption = "1234";
    frmkiroku->lblhiduke->Caption = "07/04";
    frmkiroku->dodai->Color = vcl::clBlack;
    frmkiroku->lblbun->Font.Color = vcl::clRed;
    frmkiroku->btnmodoru->Font.Color = vcl::clRed;
    frmkiroku->Show();
  }

  static vcl::TPanel* Edge(int i) {
    // The cast gives null when the name belongs to no TPanel, and SetUp dereferences the result at
    // once, so hasi1 to hasi26 must exist as panels.
    return dynamic_cast<vcl::TPanel*>(frmMain->FindComponent("hasi" + std::to_string(i)));
  }
};

TEST_F(RecordTest, BackRestoresTheRaceColoursAndEmptiesTheRecord) {
  Snapshot wanted{{"frmMain.dodai.Color", "clGray"},
                  {"frmMain.hosi1.Color", "clGray"},
                  {"frmMain.hosi2.Color", "clGray"},
                  {"frmMain.point1.Visible", "false"},
                  {"frmMain.Tcolor.Enabled", "false"},
                  {"frmkiroku.lblkiroku.Caption", ""},
                  {"frmkiroku.lblsanketa.Caption", ""},
                  {"frmkiroku.lblyonketa.Caption", ""},
                  {"frmkiroku.dodai.Color", "clHighlight"},
                  {"frmkiroku.lblbun.Font.Color", "clWhite"},
                  {"frmkiroku.btnmodoru.Font.Color", "clWindowText"},
                  {"frmkiroku.Visible", "false"}};
  for (int i = 1; i <= 26; ++i) {
    // The 26 edges form two runs of 13 and the colours alternate within a run: hasi13 is row 13
    // and hasi14 is row 1 again, so these two neighbours are both clMoneyGreen.
    const int row = (i - 1) % 13 + 1;
    wanted["frmMain.hasi" + std::to_string(i) + ".Color"] =
        row % 2 == 1 ? "clMoneyGreen" : "clSkyBlue";
  }
  EXPECT_EQ(ChangesOf([&] { ASSERT_TRUE(Click(frmkiroku->btnmodoru)); }), wanted);
  EXPECT_EQ(app.FrontForm(), frmMain);
  // The date is not among the wanted changes: the click empties the three record captions but
  // leaves this one.
  EXPECT_EQ(frmkiroku->lblhiduke->Caption.get(), "07/04");
  EXPECT_EQ(frmMain->hosi1->Font.Color.get(), vcl::clPurple) << "the star keeps its colour";
}

TEST_F(RecordTest, BackWritesInItsOrder) {
  std::vector<std::string> expected{"frmMain.dodai.Color", "frmMain.hosi1.Color",
                                    "frmMain.hosi2.Color"};
  for (int i = 1; i <= 26; ++i) {
    expected.push_back("frmMain.hasi" + std::to_string(i) + ".Color");
  }
  for (const char* write :
       {"frmMain.point1.Visible", "frmMain.Tcolor.Enabled", "frmkiroku.lblkiroku.Caption",
        "frmkiroku.lblsanketa.Caption", "frmkiroku.lblyonketa.Caption", "frmkiroku.dodai.Color",
        "frmkiroku.lblbun.Font.Color", "frmkiroku.btnmodoru.Font.Color", "frmkiroku.Visible"}) {
    expected.push_back(write);
  }
  EXPECT_EQ(WritesOf([&] { ASSERT_TRUE(Click(frmkiroku->btnmodoru)); }), expected);
}

TEST_F(RecordTest, BackStopsTheColourCycle) {
  Wait(600);
  ASSERT_TRUE(Click(frmkiroku->btnmodoru));
  // Read after the click, since ticks before it may have moved both values; from here on three
  // seconds must change neither.
  const std::string index = frmMain->edtcolor->Text;
  const vcl::TColor colour = frmMain->hosi1->Font.Color;
  Wait(3000);
  EXPECT_EQ(frmMain->edtcolor->Text.get(), index);
  EXPECT_EQ(frmMain->hosi1->Font.Color.get(), colour);
}

TEST_F(RecordTest, BackShowsARaceWindowThatWasClosed) {
  frmMain->Close();
  ASSERT_FALSE(frmMain->Visible);
  const auto writes = WritesOf([&] { ASSERT_TRUE(Click(frmkiroku->btnmodoru)); });
  // Guards the iterator arithmetic below, which needs at least two writes.
  ASSERT_GE(writes.size(), 2u);
  EXPECT_THAT(std::vector<std::string>(writes.end() - 2, writes.end()),
              ElementsAre("frmkiroku.Visible", "frmMain.Visible"))
      << "the record window goes, then the race window comes";
  EXPECT_TRUE(frmMain->Visible);
  EXPECT_FALSE(frmkiroku->Visible);
  EXPECT_EQ(app.FrontForm(), frmMain);
}

// The record window is not modal: a new run starts without "戻る", and the record stays.
TEST_F(RecordTest, ANewRunCanStartWithTheRecordStillOpen) {
  ASSERT_TRUE(Click(frmMain->btnstart));
  EXPECT_EQ(app.FrontForm(), frmMain);
  EXPECT_TRUE(frmkiroku->Visible);
  EXPECT_EQ(frmMain->btnstart->Caption.get(), "一時停止");
  // Still the black from SetUp.
  EXPECT_EQ(frmMain->dodai->Color.get(), vcl::clBlack) << "no reset without 戻る";
  EXPECT_EQ(frmkiroku->lblyonketa->Caption.get(), "1234");
}

}  // namespace
}  // namespace veltora::testing
