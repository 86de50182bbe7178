// The obstacle cycle, its collision steps and the end of a run.
#include <gmock/gmock.h>

#include <set>
#include <string>
#include <vector>

#include "tests/forms/game_fixture.h"

namespace veltora::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Puts the next obstacle tick at `phase`/`step` with the star as given.
void Stage(const char* phase, const char* step, bool left, bool right, int size = 20) {
  // Only hosi1 gets the size, since that is the one the collision step reads. A test that needs a
  // size on hosi2 sets it separately. The call must follow a click on the start button, which also
  // places the star.
  frmMain->edtkaisu1->Text = phase;
  frmMain->edtteki->Text = step;
  frmMain->hosi1->Visible = left;
  frmMain->hosi2->Visible = right;
  frmMain->hosi1->Font.Size = size;
}

// After each tick of an undisturbed cycle: the "×" in view and the counters written.
struct CycleRow {
  const char* visible;  // "" for none
  const char* step;
  const char* phase;
};

// The cycle has 39 rows: 14 ticks in phase 100, five in 101, six in 102 and 14 in 103. Phase 101
// jumps over rows, phase 102 holds teki3 and teki8 for two ticks each, and phase 103 uses the batu
// panels. The empty row that closes a phase already carries the counters of the next one.
const std::vector<CycleRow> kCycle{
    {"teki1", "2", "100"},   {"teki2", "3", "100"},   {"teki3", "4", "100"},
    {"teki4", "5", "100"},   {"teki5", "6", "100"},   {"teki6", "7", "100"},
    {"teki7", "8", "100"},   {"teki8", "9", "100"},   {"teki9", "10", "100"},
    {"teki10", "11", "100"}, {"teki11", "12", "100"}, {"teki12", "13", "100"},
    {"teki13", "14", "100"}, {"", "1", "101"},        {"teki1", "2", "101"},
    {"teki5", "3", "101"},   {"teki8", "4", "101"},   {"teki13", "5", "101"},
    {"", "1", "102"},        {"teki3", "2", "102"},   {"teki3", "3", "102"},
    {"teki8", "4", "102"},   {"teki8", "5", "102"},   {"teki13", "6", "102"},
    {"", "1", "103"},        {"batu1", "2", "103"},   {"batu2", "3", "103"},
    {"batu3", "4", "103"},   {"batu4", "5", "103"},   {"batu5", "6", "103"},
    {"batu6", "7", "103"},   {"batu7", "8", "103"},   {"batu8", "9", "103"},
    {"batu9", "10", "103"},  {"batu10", "11", "103"}, {"batu11", "12", "103"},
    {"batu12", "13", "103"}, {"batu13", "14", "103"}, {"", "1", "100"},
};

TEST_F(GameTest, ObstacleCycleRunsItsThirtyNineTicksAndStartsTheItemsOnce) {
  for (int round = 0; round < 2; ++round) {
    for (std::size_t tick = 0; tick < kCycle.size(); ++tick) {
      // Switched off before each tick so that the check below sees which tick switches it on. That
      // is index 3, the tick that reads step 4 of phase 100, in both rounds.
      frmMain->Tmaru->Enabled = false;
      Tick(frmMain->Tbatu);
      const CycleRow& row = kCycle[tick];
      const std::vector<std::string> visible = std::string(row.visible).empty()
                                                   ? std::vector<std::string>{}
                                                   : std::vector<std::string>{row.visible};
      // An exact list, so a panel left over from the step before would fail here as well.
      EXPECT_EQ(VisibleObstacles(), visible) << "tick " << tick + 1;
      EXPECT_EQ(frmMain->edtteki->Text.get(), row.step) << "tick " << tick + 1;
      EXPECT_EQ(frmMain->edtkaisu1->Text.get(), row.phase) << "tick " << tick + 1;
      EXPECT_EQ(frmMain->Tmaru->Enabled.get(), tick == 3) << "tick " << tick + 1;
    }
  }
  EXPECT_THAT(boxes, IsEmpty()) << "no star, no collision";
  EXPECT_EQ(app.ErrorCount(), 0);
}

TEST_F(GameTest, ObstacleHoldStepsChangeOnlyTheStep) {
  Stage("102", "2", true, false);
  frmMain->teki3->Visible = true;
  EXPECT_EQ(ChangesOf([&] { Tick(frmMain->Tbatu); }), (Snapshot{{"frmMain.edtteki.Text", "3"}}));
  Stage("102", "4", true, false);
  // Moves the staged picture on to what step 4 finds, with teki8 in view. The star is in the left
  // lane, so a collision check at this step would end the run and change far more than the step.
  frmMain->teki3->Visible = false;
  frmMain->teki8->Visible = true;
  EXPECT_EQ(ChangesOf([&] { Tick(frmMain->Tbatu); }), (Snapshot{{"frmMain.edtteki.Text", "5"}}))
      << "the held \"×\" beside the star makes no check";
}

// teki3 is shown beforehand because a write is logged only when it changes a value. The log then
// proves that the old "×" goes before the new one appears, and that the items' timer starts before
// the step is written.
TEST_F(GameTest, ObstacleStepHidesThenShowsThenStartsTheItems) {
  Stage("100", "4", false, false);
  frmMain->teki3->Visible = true;
  EXPECT_THAT(WritesOf([&] { Tick(frmMain->Tbatu); }),
              ElementsAre("frmMain.teki3.Visible", "frmMain.teki4.Visible", "frmMain.Tmaru.Enabled",
                          "frmMain.edtteki.Text"));
}

// Counters that the cycle never makes: no panel changes, only the step moves on.
struct StrayCase {
  const char* phase;
  const char* step;
  const char* stepAfter;
};

class StrayCounterTest : public GameTest, public ::testing::WithParamInterface<StrayCase> {};

// The star is left at size 70, the setting that collides at both step 8 and step 9 of phase 100. A
// stray counter that fell into one of those checks would open a box.
TEST_P(StrayCounterTest, OnlyTheStepAdvances) {
  const StrayCase& c = GetParam();
  Stage(c.phase, c.step, true, false, 70);
  Snapshot wanted;
  if (std::string(c.step) != c.stepAfter) {
    wanted["frmMain.edtteki.Text"] = c.stepAfter;
  }
  EXPECT_EQ(ChangesOf([&] { Tick(frmMain->Tbatu); }), wanted);
  EXPECT_THAT(boxes, IsEmpty());
}

// Step 0 is what the end of a run leaves behind, so it must count quietly up to 1. Step 14 goes
// back to 1 even in phase 101, but the phase does not move there. Steps past the end, such as 15
// in phase 100, go on counting, and the int maximum is held instead of overflowing.
INSTANTIATE_TEST_SUITE_P(Counters, StrayCounterTest,
                         ::testing::Values(StrayCase{"100", "0", "1"}, StrayCase{"103", "0", "1"},
                                           StrayCase{"99", "9", "10"}, StrayCase{"104", "1", "2"},
                                           StrayCase{"101", "6", "7"}, StrayCase{"101", "14", "1"},
                                           StrayCase{"102", "7", "8"}, StrayCase{"100", "15", "16"},
                                           StrayCase{"100", "-1", "0"},
                                           StrayCase{"100", "2147483647", "2147483647"}));

TEST_F(GameTest, ObstacleTickRejectsCountersThatAreNoNumbers) {
  // The timer is on, so a rejected tick that stopped it would show up as a change.
  frmMain->Tbatu->Enabled = true;
  // Step 9 with the left star would be a collision if the trailing blank were ignored, so the
  // empty box list also shows that no lenient reading took place. The second text begins with the
  // letter l, not with a one.
  Stage("100", "9 ", true, false);
  ExpectRejected([&] { Tick(frmMain->Tbatu); }, "9 ");
  Stage("l00", "9", true, false);
  ExpectRejected([&] { Tick(frmMain->Tbatu); }, "l00");
  EXPECT_THAT(boxes, IsEmpty());
}

// The collision steps: the star's lane and size at the tick, and whether the run ends.
struct CollisionCase {
  const char* name;
  const char* phase;
  const char* step;
  bool left;
  bool right;
  bool centre;
  int size;
  bool ends;
};

class CollisionTest : public GameTest, public ::testing::WithParamInterface<CollisionCase> {};

// The race is really started, so both outcomes can be told by the timer as well: it is off after a
// collision and still on after a miss.
TEST_P(CollisionTest, EndsTheRunOnlyAtAStepBesideTheStar) {
  const CollisionCase& c = GetParam();
  OpenRace();
  ASSERT_TRUE(Click(frmMain->btnstart));
  Stage(c.phase, c.step, c.left, c.right, c.size);
  frmMain->hosi3->Visible = c.centre;
  // hosi2 is given size 70 in every case, so "Step8Size20Left" would wrongly end the run if the
  // check read hosi2 instead of hosi1.
  frmMain->hosi2->Font.Size = 70;
  Tick(frmMain->Tbatu);
  EXPECT_EQ(app.ErrorCount(), 0);
  if (c.ends) {
    EXPECT_THAT(boxes, ElementsAre("終了！"));
    EXPECT_EQ(frmMain->edtteki->Text.get(), "0");
    EXPECT_EQ(frmMain->edtkaisu1->Text.get(), "100");
    EXPECT_FALSE(frmMain->Tbatu->Enabled);
  } else {
    EXPECT_THAT(boxes, IsEmpty());
    // A miss must also move the step on by one, which shows that the tick ran to its end.
    EXPECT_EQ(frmMain->edtteki->Text.get(), std::to_string(std::stoi(c.step) + 1));
    EXPECT_EQ(frmMain->edtkaisu1->Text.get(), c.phase);
    EXPECT_TRUE(frmMain->Tbatu->Enabled);
  }
}

// The left star is hit when teki9 arrives in phase 100, and when teki8 arrives in phases 101 and
// 102, both at step 3. At step 8 of phase 100 the star is hit at size 70 alone: 60, 80 and even
// 150 pass. The right star is hit at step 8 of phase 103. The neighbouring steps and the opposite
// lanes must all pass, and so must the centre star.
INSTANTIATE_TEST_SUITE_P(
    Steps, CollisionTest,
    ::testing::Values(
        CollisionCase{"Step8Size70Left", "100", "8", true, false, false, 70, true},
        CollisionCase{"Step8Size20Left", "100", "8", true, false, false, 20, false},
        CollisionCase{"Step8Size60Left", "100", "8", true, false, false, 60, false},
        CollisionCase{"Step8Size80Left", "100", "8", true, false, false, 80, false},
        CollisionCase{"Step8Size150Left", "100", "8", true, false, false, 150, false},
        CollisionCase{"Step8Size70Right", "100", "8", false, true, false, 70, false},
        CollisionCase{"Step9Size20Left", "100", "9", true, false, false, 20, true},
        CollisionCase{"Step9Size150Left", "100", "9", true, false, false, 150, true},
        CollisionCase{"Step9Right", "100", "9", false, true, false, 20, false},
        CollisionCase{"Step10Left", "100", "10", true, false, false, 20, false},
        CollisionCase{"LongJumpStep2Left", "101", "2", true, false, false, 20, false},
        CollisionCase{"LongJumpStep3Left", "101", "3", true, false, false, 20, true},
        CollisionCase{"LongJumpStep3Right", "101", "3", false, true, false, 20, false},
        CollisionCase{"LongJumpStep4Left", "101", "4", true, false, false, 20, false},
        CollisionCase{"HeldJumpStep3Left", "102", "3", true, false, false, 20, true},
        CollisionCase{"HeldJumpStep4Left", "102", "4", true, false, false, 20, false},
        CollisionCase{"RightLaneStep8Right", "103", "8", false, true, false, 20, true},
        CollisionCase{"RightLaneStep8Left", "103", "8", true, false, false, 70, false},
        CollisionCase{"RightLaneStep9Right", "103", "9", false, true, false, 20, false},
        CollisionCase{"CentreStarStep9", "100", "9", false, false, true, 20, false},
        CollisionCase{"CentreStarStep8Size70", "100", "8", false, false, true, 70, false},
        CollisionCase{"CentreStarRightLane", "103", "8", false, false, true, 20, false}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// The result label by the number of characters of the distance.
struct ResultCase {
  // `kiroku`, `sanketa` and `yonketa` are the captions expected on the three labels while the box
  // is open. "old" marks a label that must not be written.
  const char* name;
  const char* distance;
  const char* kiroku;
  const char* sanketa;
  const char* yonketa;
  bool fourDigitColours;
};

class ResultLabelTest : public GameTest, public ::testing::WithParamInterface<ResultCase> {};

TEST_P(ResultLabelTest, WritesTheDistanceIntoTheLabelOfItsLength) {
  const ResultCase& c = GetParam();
  frmkiroku->lblkiroku->Caption = "old";
  frmkiroku->lblsanketa->Caption = "old";
  frmkiroku->lblyonketa->Caption = "old";
  frmMain->lblmetru->Caption = c.distance;
  Stage("100", "9", true, false);
  // The checks run while the box is open, which proves that the record window is filled in before
  // the player presses OK. They would be skipped if no box came up, so the assertion on `boxes`
  // after the tick is needed too.
  insideBox = [&] {
    EXPECT_EQ(frmkiroku->lblkiroku->Caption.get(), c.kiroku);
    EXPECT_EQ(frmkiroku->lblsanketa->Caption.get(), c.sanketa);
    EXPECT_EQ(frmkiroku->lblyonketa->Caption.get(), c.yonketa);
    EXPECT_EQ(frmkiroku->lblhiduke->Caption.get(), "07/04");
    EXPECT_EQ(frmkiroku->lblkiroku->Font.Size.get(), 150);
    EXPECT_EQ(frmkiroku->dodai->Color.get(), c.fourDigitColours ? vcl::clBlack : vcl::clHighlight);
    EXPECT_EQ(frmkiroku->lblbun->Font.Color.get(), c.fourDigitColours ? vcl::clRed : vcl::clWhite);
    EXPECT_EQ(frmkiroku->btnmodoru->Font.Color.get(),
              c.fourDigitColours ? vcl::clRed : vcl::clWindowText);
  };
  Tick(frmMain->Tbatu);
  ASSERT_THAT(boxes, ElementsAre("終了！"));
  // The race window's own distance is back at 0 only after the box has closed.
  EXPECT_EQ(frmMain->lblmetru->Caption.get(), "0");
  EXPECT_EQ(app.ErrorCount(), 0);
}

// One or two characters go to lblkiroku, three to lblsanketa, and four or more to lblyonketa,
// which also turns on the red and black colours. So "350" changes lblsanketa alone, and "10000"
// shares the label of "1234". An empty distance writes none of the three.
INSTANTIATE_TEST_SUITE_P(
    Lengths, ResultLabelTest,
    ::testing::Values(ResultCase{"OneDigit", "5", "5", "old", "old", false},
                      ResultCase{"TwoDigits", "57", "57", "old", "old", false},
                      ResultCase{"ThreeDigits", "350", "old", "350", "old", false},
                      ResultCase{"FourDigits", "1234", "old", "old", "1234", true},
                      ResultCase{"FiveDigits", "10000", "old", "old", "10000", true},
                      ResultCase{"Empty", "", "old", "old", "old", false},
                      // Counted in characters: two wide digits are two, not six bytes.
                      ResultCase{"WideDigits", "１２", "１２", "old", "old", false}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

// A write is logged only if it changes a value, so everything the end of a run resets is first
// moved away from its reset value. A reset step whose target already held that value would be
// missing from the log.
TEST_F(GameTest, EndOfRunWritesInItsOrderAroundTheBox) {
  OpenRace();
  ASSERT_TRUE(Click(frmMain->btnstart));
  frmMain->Tmaru->Enabled = true;
  for (const auto& component : frmMain->Components()) {
    const std::string& name = component->Name;
    if (name.starts_with("teki") || name.starts_with("batu") || name.starts_with("maru")) {
      // The reference cast throws std::bad_cast if a component with one of these names is not a
      // panel, so a wrong match cannot pass unnoticed.
      dynamic_cast<vcl::TPanel&>(*component).Visible = true;
    }
  }
  // This tick hides batu7 and moves the "×" to batu8. The loop has already shown batu8, so its
  // showing leaves no entry and the log opens with batu7 alone.
  Stage("103", "8", false, true, 70);
  frmMain->hosi3->Visible = true;
  frmMain->hosi2->Font.Size = 70;
  frmMain->hosi1->Font.Color = vcl::clRed;
  frmMain->hosi2->Font.Color = vcl::clRed;
  frmMain->edtkaisu2->Text = "102";
  frmMain->lblmetru->Caption = "1234";

  // Timers stop and counters are reset before the result is written, and the box opens only after
  // that. The record window appears once the box has closed, ahead of the clearing of the race
  // window. Tcolor is not in the list, since the end of a run leaves it alone.
  std::vector<std::string> expected{"frmMain.batu7.Visible",
                                    "frmMain.Tmiti.Enabled",
                                    "frmMain.Thasi.Enabled",
                                    "frmMain.Tbatu.Enabled",
                                    "frmMain.Tmaru.Enabled",
                                    "frmMain.Tsukoa.Enabled",
                                    "frmMain.edtteki.Text",
                                    "frmMain.edtkaisu1.Text",
                                    "frmMain.edtkaisu2.Text",
                                    "frmkiroku.lblyonketa.Caption",
                                    "frmkiroku.dodai.Color",
                                    "frmkiroku.lblbun.Font.Color",
                                    "frmkiroku.btnmodoru.Font.Color",
                                    "frmkiroku.lblhiduke.Caption",
                                    "frmkiroku.lblkiroku.Font.Size",
                                    "box:終了！",
                                    "frmkiroku.Visible"};
  // Clearing goes through batu, the two maru sets and then teki. The order of these loops is part
  // of the expected result.
  for (int i = 1; i <= 13; ++i) {
    if (i != 7) {  // gone already, in the step itself
      expected.push_back("frmMain.batu" + std::to_string(i) + ".Visible");
    }
  }
  for (int i = 1; i <= 9; ++i) {
    expected.push_back("frmMain.maru" + std::to_string(i) + ".Visible");
  }
  for (int i = 1; i <= 9; ++i) {
    expected.push_back("frmMain.maru" + std::to_string(i * 111) + ".Visible");
  }
  for (int i = 1; i <= 13; ++i) {
    expected.push_back("frmMain.teki" + std::to_string(i) + ".Visible");
  }
  // The star, the distance and the button follow the panels. hosi1 has no Visible entry because it
  // was staged as hidden, and the button's caption comes last.
  for (const char* write :
       {"frmMain.hosi1.Font.Size", "frmMain.hosi2.Font.Size", "frmMain.hosi1.Font.Color",
        "frmMain.hosi2.Font.Color", "frmMain.lblmetru.Caption", "frmMain.hosi2.Visible",
        "frmMain.hosi3.Visible", "frmMain.btnstart.Caption"}) {
    expected.push_back(write);
  }
  EXPECT_EQ(WritesOf([&] { Tick(frmMain->Tbatu); }), expected);
  EXPECT_EQ(app.FrontForm(), frmkiroku);
}

TEST_F(GameTest, EndOfRunBoxKeepsTheMeetingInViewWhileOtherTimersTick) {
  OpenRace();
  ASSERT_TRUE(Click(frmMain->btnstart));
  Stage("100", "9", true, false);
  frmMain->teki8->Visible = true;
  frmMain->maru4->Visible = true;
  frmMain->lblmetru->Caption = "42";
  frmMain->Tcolor->Enabled = true;
  Snapshot duringBox;
  insideBox = [&] {
    EXPECT_EQ(app.OpenMessageBoxes(), std::vector<std::string>{"終了！"});
    // Taken as the box opens. The obstacle that ended the run, the star, the distance and the
    // button's caption must still be as the player last saw them, although the race timers are
    // already off.
    const Snapshot atOpen = TakeSnapshot();
    EXPECT_EQ(atOpen.at("frmMain.teki9.Visible"), "true");
    EXPECT_EQ(atOpen.at("frmMain.maru4.Visible"), "true");
    EXPECT_EQ(atOpen.at("frmMain.hosi1.Visible"), "true");
    EXPECT_EQ(atOpen.at("frmMain.lblmetru.Caption"), "42");
    EXPECT_EQ(atOpen.at("frmMain.btnstart.Caption"), "一時停止");
    EXPECT_EQ(atOpen.at("frmkiroku.Visible"), "false");
    for (const char* timer : {"Tmiti", "Thasi", "Tbatu", "Tsukoa", "Tmaru"}) {
      EXPECT_EQ(atOpen.at(std::string("frmMain.") + timer + ".Enabled"), "false") << timer;
    }
    // Virtual time moves on inside the box, long enough for the colour cycle's 300 ms interval to
    // pass three times. The timers that are still enabled go on ticking meanwhile.
    duringBox = ChangesOf([&] { Wait(1000); });
  };
  Tick(frmMain->Tbatu);
  // Inside the box only the title's frame and the star's colour cycle moved.
  std::set<std::string> moved;
  for (const auto& [key, value] : duringBox) {
    // Cuts a key down to form and control by finding its second dot: "frmMain.hosi1.Font.Color"
    // becomes "frmMain.hosi1". A key with a single dot, such as "Form1.Visible", has no second one
    // and is kept whole.
    moved.insert(key.substr(0, key.find('.', key.find('.') + 1)));
  }
  EXPECT_TRUE(moved.count("Form1.edtsuji")) << "Timer1 ticks inside the box";
  EXPECT_TRUE(moved.count("frmMain.edtcolor")) << "Tcolor ticks inside the box";
  for (const std::string& control : moved) {
    EXPECT_TRUE(control.starts_with("Form1.Panel") || control == "Form1.edtsuji" ||
                control == "frmMain.edtcolor" || control == "frmMain.hosi1" ||
                control == "frmMain.hosi2")
        << control;
  }
  // Cleared after OK; the cycle goes on overwriting the reset colour.
  EXPECT_THAT(VisibleObstacles(), IsEmpty());
  EXPECT_THAT(VisibleItems(), IsEmpty());
  EXPECT_TRUE(frmMain->Tcolor->Enabled);
  // Black is the reset colour, written after the box closed. Tcolor is still enabled, so its next
  // tick may replace it.
  EXPECT_EQ(frmMain->hosi1->Font.Color.get(), vcl::clBlack);
  const std::string index = frmMain->edtcolor->Text;
  Wait(300);
  EXPECT_NE(frmMain->edtcolor->Text.get(), index);
}

class MidnightTest : public GameTest {
 protected:
  // One second before the new year, so the run can end on one date and its box close on the next.
  MidnightTest() : GameTest(LocalTime(2024, 12, 31, 23, 59, 59)) {}
};

TEST_F(MidnightTest, DateIsTheCollisionTicksEvenWhenTheBoxStaysPastMidnight) {
  OpenRace();
  ASSERT_TRUE(Click(frmMain->btnstart));
  Stage("100", "9", true, false);
  // The collision comes half a second before midnight, and the box then holds for a second, until
  // half a second past it. The label must keep 12/31, the date of the tick and not of the OK.
  insideBox = [&] { Wait(1000); };
  Wait(500);  // the tick at 23:59:59.5
  ASSERT_THAT(boxes, ElementsAre("終了！"));
  EXPECT_EQ(frmkiroku->lblhiduke->Caption.get(), "12/31");

  // The next run ends on the new day.
  insideBox = nullptr;
  // Starts a second run from the record window, since Click brings the race window to the front
  // first. With insideBox cleared, this run's box closes at once.
  ASSERT_TRUE(Click(frmMain->btnstart));
  Stage("100", "9", true, false);
  Wait(500);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(frmkiroku->lblhiduke->Caption.get(), "01/01");
}

// The end of a run leaves step 0, which has no panel. The first 500 ms tick therefore only counts
// up to 1, and teki1 appears with the second tick. The run ended with the star on the right, so
// finding it on the left shows that the start button moved it.
TEST_F(GameTest, AfterTheEndOfARunTheNextStartPutsTheStarLeftAndIdlesOneTick) {
  OpenRace();
  ASSERT_TRUE(Click(frmMain->btnstart));
  Stage("103", "8", false, true);
  Tick(frmMain->Tbatu);
  ASSERT_THAT(boxes, ElementsAre("終了！"));
  EXPECT_EQ(frmMain->edtteki->Text.get(), "0");
  EXPECT_EQ(frmMain->edtkaisu2->Text.get(), "100");
  ASSERT_TRUE(Click(frmMain->btnstart));
  EXPECT_TRUE(frmMain->hosi1->Visible);
  EXPECT_FALSE(frmMain->hosi2->Visible);
  Wait(500);
  EXPECT_THAT(VisibleObstacles(), IsEmpty());
  EXPECT_EQ(frmMain->edtteki->Text.get(), "1");
  Wait(500);
  EXPECT_THAT(VisibleObstacles(), ElementsAre("teki1"));
}

}  // namespace
}  // namespace veltora::testing
