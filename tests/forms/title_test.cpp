// The title window's frame colour cycle and its button, and the race window as it first
// opens.
#include <gmock/gmock.h>

#include <initializer_list>
#include <string>

#include "tests/forms/game_fixture.h"

namespace veltora::testing {
namespace {

using ::testing::IsEmpty;

// The one colour all 62 frame squares share, or "mixed".
std::string FrameColour() {
  const std::string first = vcl::ColorToString(Form1->Panel2->Color);
  for (const auto& component : Form1->Components()) {
    const auto* square = dynamic_cast<const vcl::TPanel*>(component.get());
    if (square != nullptr && square != Form1->Panel1 &&
        vcl::ColorToString(square->Color) != first) {
      return "mixed";
    }
  }
  return first;
}

struct FrameAfter {
  int ticks;
  const char* colour;
  const char* index;
};

class TitleCycle : public GameTest, public ::testing::WithParamInterface<FrameAfter> {};

TEST_P(TitleCycle, AllSquaresTakeTheColourOfTheIndexEveryHalfSecond) {
  const FrameAfter& c = GetParam();
  Wait(500 * c.ticks);
  EXPECT_EQ(FrameColour(), c.colour);
  EXPECT_EQ(Form1->edtsuji->Text.get(), c.index);
  // Just before the next tick nothing has moved on.
  Wait(499);
  EXPECT_EQ(FrameColour(), c.colour);
}

INSTANTIATE_TEST_SUITE_P(
    Ticks, TitleCycle,
    ::testing::Values(FrameAfter{0, "clRed", "1"}, FrameAfter{1, "clBlue", "2"},
                      FrameAfter{2, "clGreen", "3"}, FrameAfter{3, "clYellow", "4"},
                      FrameAfter{4, "clPurple", "5"}, FrameAfter{5, "clAqua", "6"},
                      FrameAfter{6, "clLime", "7"}, FrameAfter{7, "clRed", "1"},
                      FrameAfter{8, "clBlue", "2"}, FrameAfter{15, "clBlue", "2"}));

TEST_F(GameTest, TitleCycleRecoloursTheSquaresInAscendingOrder) {
  const auto writes = WritesOf([&] { Tick(Form1->Timer1); });
  ASSERT_EQ(writes.size(), 63u);
  EXPECT_EQ(writes.front(), "Form1.Panel2.Color");
  EXPECT_EQ(writes[61], "Form1.Panel63.Color");
  EXPECT_EQ(writes.back(), "Form1.edtsuji.Text");
}

TEST_F(GameTest, TitleCycleRejectsAnIndexThatIsNoNumber) {
  Form1->edtsuji->Text = "x";
  ExpectRejected([&] { Tick(Form1->Timer1); }, "x");
  Wait(1000);  // and so on every tick, while the program goes on
  EXPECT_EQ(app.ErrorCount(), 3);
  EXPECT_EQ(FrameColour(), "clRed");
}

TEST_F(GameTest, TitleIndexOutsideTheCycleIsRedAndOnlyCountsOn) {
  Form1->edtsuji->Text = "8";
  Wait(1000);
  EXPECT_EQ(FrameColour(), "clRed");
  EXPECT_EQ(Form1->edtsuji->Text.get(), "10");
  Form1->edtsuji->Text = "0";
  Wait(1000);
  EXPECT_EQ(FrameColour(), "clBlue");
  EXPECT_EQ(Form1->edtsuji->Text.get(), "2");
}

TEST_F(GameTest, GameStartShowsTheRaceWindowAndASecondClickOnlyBringsItToTheFront) {
  const Snapshot changes = ChangesOf([&] { ASSERT_TRUE(Click(Form1->Button1)); });
  EXPECT_EQ(changes, (Snapshot{{"frmMain.Visible", "true"}}));
  EXPECT_EQ(app.FrontForm(), frmMain);
  // It opened over the title, which stands behind it; nothing stands behind the title.
  EXPECT_EQ(app.FormBehind(*frmMain), Form1);
  EXPECT_EQ(app.FormBehind(*Form1), nullptr);

  ASSERT_TRUE(Click(Form1->Button1));   // the title comes to the front as it is clicked...
  EXPECT_EQ(app.FrontForm(), frmMain);  // ...and the race window is brought over it again
  frmMain->Close();
  EXPECT_FALSE(frmMain->Visible);
  EXPECT_EQ(app.FrontForm(), Form1);
  EXPECT_EQ(app.FormBehind(*frmMain), nullptr);  // a hidden window stands nowhere
  const Snapshot reopened = ChangesOf([&] { ASSERT_TRUE(Click(Form1->Button1)); });
  EXPECT_EQ(reopened, (Snapshot{{"frmMain.Visible", "true"}}));
  Wait(500);
  EXPECT_EQ(FrameColour(), "clBlue");  // the frame goes on behind it
}

TEST_F(GameTest, RaceWindowOpensWithOnlyTheRoadItsEdgesTheDistanceAndTheButtons) {
  OpenRace();
  EXPECT_EQ(frmMain->dodai->Color, vcl::clGray);
  EXPECT_EQ(frmMain->ClientWidth, 407);
  EXPECT_EQ(frmMain->ClientHeight, 466);
  const auto edges = frmMain->EdgePanels();
  for (std::size_t i = 0; i < edges.size(); ++i) {
    const int row = static_cast<int>(i % 13) + 1;
    EXPECT_TRUE(edges[i]->Visible) << edges[i]->Name;
    EXPECT_EQ(edges[i]->Color, row % 2 == 1 ? vcl::clMoneyGreen : vcl::clSkyBlue) << edges[i]->Name;
  }
  // Every other panel on the road is hidden: no lane mark, star, "×" or "●".
  for (vcl::TControl* control : frmMain->dodai->Controls()) {
    if (control->Name.starts_with("hasi")) {
      continue;
    }
    EXPECT_FALSE(control->Visible) << control->Name;
  }
  EXPECT_EQ(frmMain->lblmetru->Caption.get(), "0");
  EXPECT_EQ(frmMain->btnstart->Caption.get(), "スタート");
  EXPECT_FALSE(frmMain->point1->Visible);
  for (const vcl::TTimer* timer : std::initializer_list<const vcl::TTimer*>{
           frmMain->Tmiti, frmMain->Thasi, frmMain->Tbatu, frmMain->Tsukoa, frmMain->Tmaru,
           frmMain->Tcolor}) {
    EXPECT_FALSE(timer->Enabled) << timer->Name;
  }
  const std::pair<const vcl::TEdit*, const char*> counters[] = {
      {frmMain->edtmiti, "1"},     {frmMain->edthasi, "1"}, {frmMain->edtteki, "1"},
      {frmMain->edtkaisu1, "100"}, {frmMain->edtmaru, "1"}, {frmMain->edtkaisu2, "100"},
      {frmMain->edtcolor, "1"},    {frmMain->edtura, "0"}};
  for (const auto& [edit, text] : counters) {
    EXPECT_EQ(edit->Text.get(), text) << edit->Name;
    EXPECT_FALSE(edit->TabStop) << edit->Name;
  }
  // The focus order of the control bar.
  EXPECT_EQ(frmMain->Button1->TabOrder, 0);
  EXPECT_EQ(frmMain->Button2->TabOrder, 1);
  EXPECT_EQ(frmMain->btnstart->TabOrder, 2);
  EXPECT_THAT(boxes, IsEmpty());
}

}  // namespace
}  // namespace veltora::testing
