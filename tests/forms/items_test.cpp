// The "●" items, the catch and the growing star; the star colour cycle.
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "tests/forms/game_fixture.h"

namespace veltora::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Sets the two counters that the next Tmaru tick reads, and the star's lane. No item panel is
// touched, so a test that wants the hiding of the previous "●" to register must show that panel
// itself.
void StageItem(const char* phase, const char* step, bool left, bool right) {
  frmMain->edtkaisu2->Text = phase;
  frmMain->edtmaru->Text = step;
  frmMain->hosi1->Visible = left;
  frmMain->hosi2->Visible = right;
}

// After each tick of four missed items: the "●" in view and the counters written.
struct PathRow {
  const char* visible;  // "" for none
  const char* step;
  const char* phase;
};

// One full round is 32 ticks: ten in phase 100, four in 101, eight in 102 and ten in 103. Each
// phase ends with a tick that shows nothing, sets the step back to 1 and moves to the next phase,
// 103 going back to 100. Row 1 is the tick that reads step 1 of phase 100, so the test relies on
// the counters a fresh program starts with.
const std::vector<PathRow> kMissedPaths{
    {"maru1", "2", "100"},    {"maru2", "3", "100"},   {"maru3", "4", "100"},
    {"maru4", "5", "100"},    {"maru5", "6", "100"},   {"maru6", "7", "100"},
    {"maru7", "8", "100"},    {"maru8", "9", "100"},   {"maru9", "10", "100"},
    {"", "1", "101"},         {"maru1", "2", "101"},   {"maru4", "3", "101"},
    {"maru6", "4", "101"},    {"", "1", "102"},        {"maru1", "2", "102"},
    {"maru1", "3", "102"},    {"maru2", "4", "102"},   {"maru3", "5", "102"},
    {"maru4", "6", "102"},    {"maru5", "7", "102"},   {"maru6", "8", "102"},
    {"", "1", "103"},         {"maru111", "2", "103"}, {"maru222", "3", "103"},
    {"maru333", "4", "103"},  {"maru444", "5", "103"}, {"maru555", "6", "103"},
    {"maru666", "7", "103"},  {"maru777", "8", "103"}, {"maru888", "9", "103"},
    {"maru999", "10", "103"}, {"", "1", "100"},
};

TEST_F(GameTest, MissedItemsFollowTheirFourPathsAndNeverCount) {
  // The star in the lane opposite each item is no catch.
  for (std::size_t tick = 0; tick < kMissedPaths.size(); ++tick) {
    // The phase is read before the tick, because the tick may write the next one. Items run in the
    // left lane in phase 103 and in the right lane in the others, so the star is put on the other
    // side each time.
    const bool leftItem = std::string(frmMain->edtkaisu2->Text) == "103";
    frmMain->hosi1->Visible = !leftItem;
    frmMain->hosi2->Visible = leftItem;
    Tick(frmMain->Tmaru);
    const PathRow& row = kMissedPaths[tick];
    const std::vector<std::string> visible = std::string(row.visible).empty()
                                                 ? std::vector<std::string>{}
                                                 : std::vector<std::string>{row.visible};
    // The whole list is compared, so this also proves that the panel of the previous tick has been
    // hidden.
    EXPECT_EQ(VisibleItems(), visible) << "tick " << tick + 1;
    EXPECT_EQ(frmMain->edtmaru->Text.get(), row.step) << "tick " << tick + 1;
    EXPECT_EQ(frmMain->edtkaisu2->Text.get(), row.phase) << "tick " << tick + 1;
  }
  EXPECT_EQ(frmMain->lblmetru->Caption.get(), "0");
  EXPECT_EQ(frmMain->hosi1->Font.Size.get(), 20);
  EXPECT_FALSE(frmMain->point1->Visible);
  EXPECT_EQ(app.ErrorCount(), 0);
}

// A catch at row 6: the star of the item's lane, the panel that comes to row 6.
struct CatchCase {
  // `before` is the panel one row above the catch, which the tick must hide. In phase 103 the
  // panels are the maru111 to maru999 set, so there it is maru555 and not maru5.
  const char* name;
  const char* phase;
  const char* step;
  const char* before;  // the "●" on the road before the tick
  bool left;
  const char* nextPhase;
  const char* nextShown;  // by the first tick of the next phase
};

class CatchTest : public GameTest, public ::testing::WithParamInterface<CatchCase> {};

TEST_P(CatchTest, AddsTenGrowsTheStarAndEndsThePhase) {
  const CatchCase& c = GetParam();
  StageItem(c.phase, c.step, c.left, !c.left);
  dynamic_cast<vcl::TPanel*>(frmMain->FindComponent(c.before))->Visible = true;
  frmMain->lblmetru->Caption = "100";
  // The panel that enters row 6 is missing from the expected changes because it is shown and
  // hidden within the one tick. Font.Height follows from Font.Size: 30 points at 96 pixels per
  // inch are 30 * 96 / 72 = 40 pixels, stored as a negative number.
  EXPECT_EQ(ChangesOf([&] { Tick(frmMain->Tmaru); }),
            (Snapshot{{std::string("frmMain.") + c.before + ".Visible", "false"},
                      {"frmMain.point1.Visible", "true"},
                      {"frmMain.lblmetru.Caption", "110"},
                      {"frmMain.hosi1.Font.Size", "30"},
                      {"frmMain.hosi1.Font.Height", "-40"},
                      {"frmMain.hosi2.Font.Size", "30"},
                      {"frmMain.hosi2.Font.Height", "-40"},
                      {"frmMain.edtmaru.Text", "1"},
                      {"frmMain.edtkaisu2.Text", c.nextPhase}}));
  // The next phase begins by clearing the "＋１０".
  Tick(frmMain->Tmaru);
  EXPECT_FALSE(frmMain->point1->Visible);
  EXPECT_THAT(VisibleItems(), ElementsAre(c.nextShown));
}

// Each step is the one that brings maru6 or maru666 into view in its phase, as the missed paths
// show: step 6 in phases 100 and 103, step 3 in 101 where the item jumps, and step 7 in 102 where
// it starts a tick late. The last case also covers the wrap from 103 to 100.
INSTANTIATE_TEST_SUITE_P(
    Rows, CatchTest,
    ::testing::Values(CatchCase{"RightLane", "100", "6", "maru5", false, "101", "maru1"},
                      CatchCase{"Jumps", "101", "3", "maru4", false, "102", "maru1"},
                      CatchCase{"LateStart", "102", "7", "maru5", false, "103", "maru111"},
                      CatchCase{"LeftLane", "103", "6", "maru555", true, "100", "maru1"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// Uses the write log because a snapshot cannot see maru6 appear and disappear. Its two entries in
// a row are the showing and the hiding, both before the "＋１０" and the new distance. The counters
// come last.
TEST_F(GameTest, CatchWritesInItsOrderAndTheCaughtItemIsGoneInTheSameTick) {
  StageItem("100", "6", false, true);
  frmMain->maru5->Visible = true;
  EXPECT_THAT(
      WritesOf([&] { Tick(frmMain->Tmaru); }),
      ElementsAre("frmMain.maru5.Visible", "frmMain.maru6.Visible", "frmMain.maru6.Visible",
                  "frmMain.point1.Visible", "frmMain.lblmetru.Caption", "frmMain.hosi1.Font.Size",
                  "frmMain.hosi2.Font.Size", "frmMain.edtmaru.Text", "frmMain.edtkaisu2.Text"));
  EXPECT_FALSE(frmMain->maru6->Visible);
}

// No catch: the wrong lane, no star, or a row other than the one that enters row 6.
struct MissCase {
  const char* name;
  const char* phase;
  const char* step;
  bool left;
  bool right;
  const char* shown;
};

class MissTest : public GameTest, public ::testing::WithParamInterface<MissCase> {};

// The phase must stay as staged, since a catch would end it at once. The "●" for the step must
// still be in view after the tick, where a catch would have hidden it.
TEST_P(MissTest, TheItemGoesOnAndNothingCounts) {
  const MissCase& c = GetParam();
  StageItem(c.phase, c.step, c.left, c.right);
  Tick(frmMain->Tmaru);
  EXPECT_THAT(VisibleItems(), ElementsAre(c.shown));
  EXPECT_EQ(frmMain->lblmetru->Caption.get(), "0");
  EXPECT_FALSE(frmMain->point1->Visible);
  EXPECT_EQ(frmMain->hosi1->Font.Size.get(), 20);
  EXPECT_EQ(frmMain->edtkaisu2->Text.get(), c.phase);
}

// The lane cases put the star opposite the item or hide it at the catching step. The row cases
// keep the star in the item's lane but use a neighbouring step: step 7 of phase 100 shows maru7,
// and step 6 of phase 102 shows only maru5.
INSTANTIATE_TEST_SUITE_P(
    Rows, MissTest,
    ::testing::Values(MissCase{"RightItemLeftStar", "100", "6", true, false, "maru6"},
                      MissCase{"RightItemNoStar", "100", "6", false, false, "maru6"},
                      MissCase{"RightItemBelowRowSix", "100", "7", false, true, "maru7"},
                      MissCase{"JumpLeftStar", "101", "3", true, false, "maru6"},
                      MissCase{"LateStartLeftStar", "102", "7", true, false, "maru6"},
                      MissCase{"LateStartRowFive", "102", "6", false, true, "maru5"},
                      MissCase{"LeftItemRightStar", "103", "6", false, true, "maru666"},
                      MissCase{"LeftItemBelowRowSix", "103", "8", true, false, "maru888"}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// The star rule of a catch: sizes and distance read, and what the star becomes.
struct StarCase {
  // `a` and `b` are the font sizes of hosi1 and hosi2 before the catch. `distance` is the caption
  // before the ten is added and `written` the caption after it, which is the value that picks the
  // colour.
  const char* name;
  int a;
  int b;
  const char* distance;
  const char* written;
  int aAfter;
  int bAfter;
  vcl::TColor font;
  vcl::TColor panel;
  bool cycle;
};

class StarRuleTest : public GameTest, public ::testing::WithParamInterface<StarCase> {};

// Phase 100, step 6 with the right star is a sure catch, so the sizes and the distance are the
// only inputs that vary. The phase check at the end confirms that the catch took place.
TEST_P(StarRuleTest, GrowsThenColoursByTheNewDistance) {
  const StarCase& c = GetParam();
  StageItem("100", "6", false, true);
  frmMain->hosi1->Font.Size = c.a;
  frmMain->hosi2->Font.Size = c.b;
  frmMain->lblmetru->Caption = c.distance;
  Tick(frmMain->Tmaru);
  EXPECT_EQ(frmMain->lblmetru->Caption.get(), c.written);
  EXPECT_EQ(frmMain->hosi1->Font.Size.get(), c.aAfter);
  EXPECT_EQ(frmMain->hosi2->Font.Size.get(), c.bAfter);
  EXPECT_EQ(frmMain->hosi1->Font.Color.get(), c.font);
  EXPECT_EQ(frmMain->hosi2->Font.Color.get(), c.font);
  EXPECT_EQ(frmMain->hosi1->Color.get(), c.panel);
  EXPECT_EQ(frmMain->hosi2->Color.get(), c.panel);
  EXPECT_EQ(frmMain->Tcolor->Enabled.get(), c.cycle);
  EXPECT_EQ(frmMain->edtkaisu2->Text.get(), "101");
}

using vcl::clAqua;
using vcl::clBlack;
using vcl::clGray;
using vcl::clRed;
using vcl::clYellow;

// The size of hosi1 before the catch picks the branch. Below 150 both stars grow by ten and keep
// their colours, so 140 becomes 150 uncoloured. At exactly 150 the new distance decides: below 800
// yellow, 800 to 999 red, 1000 to 1999 aqua on black panels, 2000 to 9999 the colour cycle, and
// from 10000 nothing. Above 150 nothing happens. Thus "789" becomes 799 and yellow, while "790"
// becomes 800 and red. A sum past the int maximum is held there.
INSTANTIATE_TEST_SUITE_P(
    Bands, StarRuleTest,
    ::testing::Values(
        StarCase{"Grows", 20, 20, "0", "10", 30, 30, clBlack, clGray, false},
        StarCase{"GrowsToFull", 140, 140, "500", "510", 150, 150, clBlack, clGray, false},
        StarCase{"Yellow799", 150, 150, "789", "799", 150, 150, clYellow, clGray, false},
        StarCase{"Red800", 150, 150, "790", "800", 150, 150, clRed, clGray, false},
        StarCase{"Red999", 150, 150, "989", "999", 150, 150, clRed, clGray, false},
        StarCase{"Aqua1000", 150, 150, "990", "1000", 150, 150, clAqua, clBlack, false},
        StarCase{"Aqua1999", 150, 150, "1989", "1999", 150, 150, clAqua, clBlack, false},
        StarCase{"Cycle2000", 150, 150, "1990", "2000", 150, 150, clBlack, clGray, true},
        StarCase{"Cycle9999", 150, 150, "9989", "9999", 150, 150, clBlack, clGray, true},
        StarCase{"Nothing10000", 150, 150, "9990", "10000", 150, 150, clBlack, clGray, false},
        StarCase{"YellowBelowZero", 150, 150, "-20", "-10", 150, 150, clYellow, clGray, false},
        StarCase{"DecidedByLeftSize", 150, 90, "500", "510", 150, 90, clYellow, clGray, false},
        StarCase{"RightSizeGrowsOnItsOwn", 90, 150, "0", "10", 100, 160, clBlack, clGray, false},
        StarCase{"PastFullNothing", 151, 151, "1990", "2000", 151, 151, clBlack, clGray, false},
        StarCase{"DistanceHeldAtTheTop", 20, 20, "2147483640", "2147483647", 30, 30, clBlack,
                 clGray, false}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// At size 150 the star takes colours and no size is written, so the Font.Size entries of an
// ordinary catch are absent. The distance becomes 1210, inside the aqua band, and both fonts
// change before either panel.
TEST_F(GameTest, AquaBandWritesTheFontsThenThePanels) {
  StageItem("100", "6", false, true);
  frmMain->hosi1->Font.Size = 150;
  frmMain->hosi2->Font.Size = 150;
  frmMain->maru5->Visible = true;
  frmMain->lblmetru->Caption = "1200";
  EXPECT_THAT(
      WritesOf([&] { Tick(frmMain->Tmaru); }),
      ElementsAre("frmMain.maru5.Visible", "frmMain.maru6.Visible", "frmMain.maru6.Visible",
                  "frmMain.point1.Visible", "frmMain.lblmetru.Caption", "frmMain.hosi1.Font.Color",
                  "frmMain.hosi2.Font.Color", "frmMain.hosi1.Color", "frmMain.hosi2.Color",
                  "frmMain.edtmaru.Text", "frmMain.edtkaisu2.Text"));
}

// From size 20 each catch adds ten, so the fifth gives 70, the one size that collides at step 8 of
// obstacle phase 100. The thirteenth gives 150, and the fourteenth finds the star full and colours
// it instead.
TEST_F(GameTest, ThirteenCatchesGrowTheStarToFullAndTheFifthMakesSeventy) {
  const std::vector<int> sizes{30, 40, 50, 60, 70, 80, 90, 100, 110, 120, 130, 140, 150, 150};
  for (std::size_t catchNo = 0; catchNo < sizes.size(); ++catchNo) {
    // Staged again for each round, because a catch leaves the counters at step 1 of the next
    // phase.
    StageItem("100", "6", false, true);
    Tick(frmMain->Tmaru);
    EXPECT_EQ(frmMain->hosi1->Font.Size.get(), sizes[catchNo]) << "catch " << catchNo + 1;
  }
  EXPECT_EQ(frmMain->lblmetru->Caption.get(), "140");
  EXPECT_EQ(frmMain->hosi2->Font.Color.get(), clYellow) << "the 14th catch colours";
}

// Counters the paths never make: nothing moves, the step counts on.
TEST_F(GameTest, ItemStepsWithoutARowOnlyCountOn) {
  struct Row {
    const char* phase;
    const char* step;
    const char* stepAfter;
  };
  // Step 10 goes back to 1 even in phase 101, whose own path ends at step 4, but there the phase
  // stays as it is. Zero, negative and too large steps simply count up by one, and the int maximum
  // stays put instead of overflowing. Both stars are shown, so a stray catch in either lane would
  // appear as a change.
  for (const Row& row :
       {Row{"101", "5", "6"}, Row{"101", "10", "1"}, Row{"102", "9", "10"}, Row{"104", "6", "7"},
        Row{"99", "1", "2"}, Row{"100", "0", "1"}, Row{"100", "11", "12"}, Row{"103", "-4", "-3"},
        Row{"100", "2147483647", "2147483647"}}) {
    StageItem(row.phase, row.step, true, true);
    Snapshot wanted;
    if (std::string(row.step) != row.stepAfter) {
      wanted["frmMain.edtmaru.Text"] = row.stepAfter;
    }
    EXPECT_EQ(ChangesOf([&] { Tick(frmMain->Tmaru); }), wanted)
        << "phase " << row.phase << " step " << row.step;
  }
  EXPECT_EQ(app.ErrorCount(), 0);
}

TEST_F(GameTest, ItemTickReadsAllItsInputsBeforeItChangesAnything) {
  // Step 1 would hide the "＋１０" first; a bad distance must stop it before that.
  StageItem("100", "1", false, true);
  // The panel is made visible so that hiding it too early would appear in the snapshot difference.
  frmMain->point1->Visible = true;
  frmMain->lblmetru->Caption = "ten";
  ExpectRejected([&] { Tick(frmMain->Tmaru); }, "ten");
  // Each bad input is put right before the next is tried, so every rejection can be blamed on a
  // single text.
  frmMain->lblmetru->Caption = "0";
  frmMain->edtmaru->Text = "6a";
  ExpectRejected([&] { Tick(frmMain->Tmaru); }, "6a");
  frmMain->edtmaru->Text = "6";
  frmMain->edtkaisu2->Text = "-";
  ExpectRejected([&] { Tick(frmMain->Tmaru); }, "-");
}

// The star colour cycle: the index read, the colour both stars get, the index written.
struct ColourCase {
  const char* index;
  vcl::TColor colour;  // clLime: none written
  const char* written;
};

class ColourCycleTest : public GameTest, public ::testing::WithParamInterface<ColourCase> {};

TEST_P(ColourCycleTest, ColoursBothStarsAndCountsOn) {
  const ColourCase& c = GetParam();
  // Lime is not among the cycle's colours, so any colour write shows as a change. Without it,
  // index 1 would write black over the stars' initial black and the difference would miss it.
  frmMain->hosi1->Font.Color = vcl::clLime;
  frmMain->hosi2->Font.Color = vcl::clLime;
  frmMain->edtcolor->Text = c.index;
  Snapshot wanted;
  if (c.colour != vcl::clLime) {
    wanted["frmMain.hosi1.Font.Color"] = vcl::ColorToString(c.colour);
    wanted["frmMain.hosi2.Font.Color"] = vcl::ColorToString(c.colour);
  }
  if (std::string(c.index) != c.written) {
    wanted["frmMain.edtcolor.Text"] = c.written;
  }
  EXPECT_EQ(ChangesOf([&] { Tick(frmMain->Tcolor); }), wanted);
}

// Indexes 1 to 7 each have a colour, and 7 leads back to 1. Any other index here colours nothing
// and only counts up, so 0 reaches 1 and joins the cycle at the next tick. The int maximum is
// held.
INSTANTIATE_TEST_SUITE_P(
    Indexes, ColourCycleTest,
    ::testing::Values(ColourCase{"1", vcl::clBlack, "2"}, ColourCase{"2", vcl::clYellow, "3"},
                      ColourCase{"3", vcl::clRed, "4"}, ColourCase{"4", vcl::clAqua, "5"},
                      ColourCase{"5", vcl::clGreen, "6"}, ColourCase{"6", vcl::clPurple, "7"},
                      ColourCase{"7", vcl::clWhite, "1"}, ColourCase{"8", vcl::clLime, "9"},
                      ColourCase{"0", vcl::clLime, "1"}, ColourCase{"-1", vcl::clLime, "0"},
                      ColourCase{"2147483647", vcl::clLime, "2147483647"}),
    [](const auto& testInfo) {
      // GoogleTest accepts only letters, digits and underscores in a parameter's name, so the
      // minus sign is replaced: "-1" becomes Indexm1.
      std::string name = std::string("Index") + testInfo.param.index;
      for (char& ch : name) {
        if (ch == '-') {
          ch = 'm';
        }
      }
      return name;
    });

TEST_F(GameTest, ColourCycleRejectsAnIndexThatIsNoNumber) {
  frmMain->edtcolor->Text = "3 ";
  ExpectRejected([&] { Tick(frmMain->Tcolor); }, "3 ");
}

TEST_F(GameTest, ColourCycleFlashesSevenColoursEvery300MsWhateverThePace) {
  OpenRace();
  ASSERT_TRUE(Click(frmMain->btnstart));
  frmMain->Tcolor->Enabled = true;
  const std::vector<vcl::TColor> seen{vcl::clBlack, vcl::clYellow, vcl::clRed,   vcl::clAqua,
                                      vcl::clGreen, vcl::clPurple, vcl::clWhite, vcl::clBlack};
  for (std::size_t tick = 0; tick < seen.size(); ++tick) {
    // Put back to lime in each round, so a tick before the full 300 ms would be seen at 299. The
    // eighth round expects black again, which proves the wrap after seven colours.
    frmMain->hosi1->Font.Color = vcl::clLime;
    Wait(299);
    EXPECT_EQ(frmMain->hosi1->Font.Color.get(), vcl::clLime) << "tick " << tick + 1;
    Wait(1);
    EXPECT_EQ(frmMain->hosi1->Font.Color.get(), seen[tick]) << "tick " << tick + 1;
    EXPECT_EQ(frmMain->hosi2->Font.Color.get(), seen[tick]) << "tick " << tick + 1;
  }
  EXPECT_EQ(frmMain->Tcolor->Interval.get(), 300u);
  // A pause leaves the cycle running.
  ASSERT_TRUE(Click(frmMain->btnstart));
  const std::string index = frmMain->edtcolor->Text;
  Wait(300);
  EXPECT_NE(frmMain->edtcolor->Text.get(), index);
}

}  // namespace
}  // namespace veltora::testing
