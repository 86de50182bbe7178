// Start, pause and resume; steering and the centre-star mode; the distance and the speed ramp.
#include <gmock/gmock.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "tests/forms/game_fixture.h"

namespace veltora::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Drives the race window through its buttons and hand-fired timer ticks and checks which
// properties get written, in what order, and what stays untouched. The start button toggles the
// timers, the two arrow buttons move the star between hosi1 and hosi2 and keep a balance in
// edtura, and a right press at a balance of 7 opens the centre star hosi3. Each Tsukoa tick reads
// the distance in lblmetru, picks the road timers' interval from it and counts on. These parts
// share state: centre-star mode sets the same intervals that the next distance tick may overwrite,
// and a resume looks at the lane stars that the mode has hidden.
class RunControlTest : public GameTest {
 protected:
  void SetUp() override { OpenRace(); }
};

TEST_F(RunControlTest, FirstStartShowsTheStarLeftAndStartsFourTimersInOrder) {
  // An ASSERT inside the lambda leaves just the lambda, so after a failed click the checks below
  // still run and fail too.
  const auto writes = WritesOf([&] { ASSERT_TRUE(Click(frmMain->btnstart)); });
  EXPECT_THAT(writes, ElementsAre("frmMain.Tmiti.Enabled", "frmMain.Thasi.Enabled",
                                  "frmMain.Tbatu.Enabled", "frmMain.Tsukoa.Enabled",
                                  "frmMain.hosi1.Visible", "frmMain.btnstart.Caption"));
  EXPECT_EQ(frmMain->btnstart->Caption.get(), "一時停止");
  EXPECT_TRUE(frmMain->hosi1->Visible);
  EXPECT_FALSE(frmMain->hosi2->Visible);
  // The button does not start the item timer or the colour cycle; tests that need them running
  // switch them on by hand.
  EXPECT_FALSE(frmMain->Tmaru->Enabled);
  EXPECT_FALSE(frmMain->Tcolor->Enabled);
}

TEST_F(RunControlTest, PauseStopsAllFiveGameTimersAndLeavesTheRoadAsItIs) {
  ASSERT_TRUE(Click(frmMain->btnstart));
  // Tmaru has to be on before the pause. The recorded writes hold real changes, so switching off a
  // stopped timer would be missing from the list below.
  frmMain->Tmaru->Enabled = true;
  frmMain->Tcolor->Enabled = true;
  frmMain->teki5->Visible = true;
  frmMain->maru3->Visible = true;
  const auto writes = WritesOf([&] { ASSERT_TRUE(Click(frmMain->btnstart)); });
  EXPECT_THAT(writes, ElementsAre("frmMain.Tmiti.Enabled", "frmMain.Thasi.Enabled",
                                  "frmMain.Tbatu.Enabled", "frmMain.Tsukoa.Enabled",
                                  "frmMain.Tmaru.Enabled", "frmMain.btnstart.Caption"));
  EXPECT_EQ(frmMain->btnstart->Caption.get(), "スタート");
  EXPECT_TRUE(frmMain->Tcolor->Enabled) << "the colour cycle runs on through a pause";
  EXPECT_TRUE(frmMain->hosi1->Visible);
  EXPECT_THAT(VisibleObstacles(), ElementsAre("teki5"));
  EXPECT_THAT(VisibleItems(), ElementsAre("maru3"));

  // The game stands still, but the star can still be moved.
  const auto still = ChangesOf([&] { Wait(2000); });
  // Two keys are checked rather than an empty snapshot, because Tcolor is still running and its
  // cycle may change other properties.
  EXPECT_EQ(still.count("frmMain.lblmetru.Caption"), 0u);
  EXPECT_EQ(still.count("frmMain.edtteki.Text"), 0u);
  ASSERT_TRUE(Click(frmMain->Button2));
  EXPECT_TRUE(frmMain->hosi2->Visible);
}

TEST_F(RunControlTest, ResumeKeepsTheLaneAndDoesNotRestartTheItems) {
  ASSERT_TRUE(Click(frmMain->btnstart));
  ASSERT_TRUE(Click(frmMain->Button2));
  // Switched on by hand so that its being off at the end shows both halves: the pause stops it and
  // the resume does not bring it back.
  frmMain->Tmaru->Enabled = true;
  ASSERT_TRUE(Click(frmMain->btnstart));  // pause
  ASSERT_TRUE(Click(frmMain->btnstart));  // resume
  // A start shows hosi1 when neither lane holds a star. Here hosi2 is visible, so the star stays
  // right.
  EXPECT_FALSE(frmMain->hosi1->Visible);
  EXPECT_TRUE(frmMain->hosi2->Visible);
  EXPECT_FALSE(frmMain->Tmaru->Enabled);
  EXPECT_TRUE(frmMain->Tbatu->Enabled);
}

// One press of "←" or "→": the lane-press balance and the lanes, before and after.
struct SteerCase {
  // Becomes the test's name suffix, so it must be unique in the suite and hold just letters,
  // digits or underscores.
  const char* name;
  bool right;  // "→", else "←"
  const char* ura;
  bool left;
  bool rightLane;
  const char* uraAfter;
  bool leftAfter;
  bool rightAfter;
  // Also decides the expected Tbatu interval: 100 if the centre star opens, otherwise the value
  // from before the press.
  bool centreAfter;
};

class SteerTest : public RunControlTest, public ::testing::WithParamInterface<SteerCase> {};

TEST_P(SteerTest, MovesTheStarAndCountsThePress) {
  const SteerCase& c = GetParam();
  // The state is planted directly, so a case can start from combinations that are long or
  // impossible to reach by clicking, such as a balance at the end of the int range.
  frmMain->edtura->Text = c.ura;
  frmMain->hosi1->Visible = c.left;
  frmMain->hosi2->Visible = c.rightLane;
  const std::uint32_t intervalBefore = frmMain->Tbatu->Interval;
  ASSERT_TRUE(Click(c.right ? frmMain->Button2 : frmMain->Button1));
  EXPECT_EQ(frmMain->edtura->Text.get(), c.uraAfter);
  EXPECT_EQ(frmMain->hosi1->Visible.get(), c.leftAfter);
  EXPECT_EQ(frmMain->hosi2->Visible.get(), c.rightAfter);
  EXPECT_EQ(frmMain->hosi3->Visible.get(), c.centreAfter);
  EXPECT_EQ(frmMain->Tbatu->Interval.get(), c.centreAfter ? 100u : intervalBefore);
  EXPECT_FALSE(frmMain->Tbatu->Enabled) << "no press starts a timer";
  EXPECT_EQ(app.ErrorCount(), 0);
}

// The mode opens on equality with 7, read before counting: 6 goes to 7 without opening it, 7 opens
// it and stays 7, and 8 simply goes to 9. Left at 7 counts down to 6 as usual. At either end of
// the 32-bit range the balance stays put instead of wrapping, while the star still moves. With no
// star in a lane a press counts but shows none, except at the trigger.
INSTANTIATE_TEST_SUITE_P(
    Presses, SteerTest,
    ::testing::Values(
        SteerCase{"LeftWithNoStar", false, "0", false, false, "-1", false, false, false},
        SteerCase{"LeftInLeftLane", false, "0", true, false, "-1", true, false, false},
        SteerCase{"LeftFromRightLane", false, "5", false, true, "4", true, false, false},
        SteerCase{"LeftAtTriggerCount", false, "7", false, true, "6", true, false, false},
        SteerCase{"LeftAtLowestBalance", false, "-2147483648", true, false, "-2147483648", true,
                  false, false},
        SteerCase{"RightWithNoStar", true, "0", false, false, "1", false, false, false},
        SteerCase{"RightFromLeftLane", true, "3", true, false, "4", false, true, false},
        SteerCase{"RightInRightLane", true, "6", false, true, "7", false, true, false},
        SteerCase{"RightBelowZero", true, "-3", true, false, "-2", false, true, false},
        SteerCase{"RightAboveTriggerCount", true, "8", true, false, "9", false, true, false},
        SteerCase{"RightAtHighestBalance", true, "2147483647", true, false, "2147483647", false,
                  true, false},
        SteerCase{"RightAtTriggerCountFromLeft", true, "7", true, false, "7", false, false, true},
        SteerCase{"RightAtTriggerCountFromRight", true, "7", false, true, "7", false, false, true},
        SteerCase{"RightAtTriggerCountWithNoStar", true, "7", false, false, "7", false, false,
                  true}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST_F(RunControlTest, CentreStarModeOpensOnThePressAfterSevenMoreRightPresses) {
  ASSERT_TRUE(Click(frmMain->btnstart));
  // The balance climbs from 0 to 7. The first press moves the star from hosi1 to hosi2, the other
  // six just count, and the eighth finds 7.
  for (int press = 1; press <= 7; ++press) {
    ASSERT_TRUE(Click(frmMain->Button2));
    EXPECT_FALSE(frmMain->hosi3->Visible) << "press " << press;
  }
  EXPECT_EQ(frmMain->edtura->Text.get(), "7");
  const auto writes = WritesOf([&] { ASSERT_TRUE(Click(frmMain->Button2)); });
  // hosi1 has gone right already and Tsukoa is at 100, so those writes change nothing.
  EXPECT_THAT(writes, ElementsAre("frmMain.hosi3.Visible", "frmMain.hosi2.Visible",
                                  "frmMain.Tmiti.Interval", "frmMain.Thasi.Interval",
                                  "frmMain.Tbatu.Interval", "frmMain.Tmaru.Interval"));
  EXPECT_EQ(frmMain->Tsukoa->Interval.get(), 100u);
  EXPECT_TRUE(frmMain->Tbatu->Enabled) << "running timers keep running";
  EXPECT_FALSE(frmMain->Tmaru->Enabled) << "stopped timers stay stopped";
  // Every further press repeats the mode; the balance stays.
  ASSERT_TRUE(Click(frmMain->Button2));
  EXPECT_EQ(frmMain->edtura->Text.get(), "7");
  // "←" still counts but moves nothing; the next "→" counts again and moves nothing either.
  ASSERT_TRUE(Click(frmMain->Button1));
  ASSERT_TRUE(Click(frmMain->Button2));
  // The balance went 7, 6, 7: the right press read 6, so it counted instead of opening the mode
  // again.
  EXPECT_EQ(frmMain->edtura->Text.get(), "7");
  EXPECT_FALSE(frmMain->hosi1->Visible);
  EXPECT_FALSE(frmMain->hosi2->Visible);
}

TEST_F(RunControlTest, CentreStarModeSetsAllFiveIntervalsInOrder) {
  for (vcl::TTimer* timer : std::initializer_list<vcl::TTimer*>{
           frmMain->Tmiti, frmMain->Thasi, frmMain->Tbatu, frmMain->Tsukoa, frmMain->Tmaru}) {
    // 200 differs from the mode's 100 for all five timers, so every assignment shows up as a
    // write, including the one to Tsukoa.
    timer->Interval = 200u;
  }
  // The game was not started, so neither lane star is visible and hiding them adds no write to the
  // list.
  frmMain->edtura->Text = "7";
  const auto writes = WritesOf([&] { ASSERT_TRUE(Click(frmMain->Button2)); });
  EXPECT_THAT(writes, ElementsAre("frmMain.hosi3.Visible", "frmMain.Tmiti.Interval",
                                  "frmMain.Thasi.Interval", "frmMain.Tbatu.Interval",
                                  "frmMain.Tsukoa.Interval", "frmMain.Tmaru.Interval"));
}

TEST_F(RunControlTest, CentreStarPaceLastsUntilTheNextDistanceTickBelow1500) {
  frmMain->lblmetru->Caption = "200";
  frmMain->edtura->Text = "7";
  ASSERT_TRUE(Click(frmMain->Button2));
  // The tick reads 200, which lies in the band from 100 to 299, so the mode's 100 is replaced by
  // 200. Tsukoa is not one of the timers the ramp sets.
  Tick(frmMain->Tsukoa);
  EXPECT_EQ(frmMain->Tbatu->Interval.get(), 200u);
  EXPECT_EQ(frmMain->Tmaru->Interval.get(), 200u);
  EXPECT_EQ(frmMain->Tsukoa->Interval.get(), 100u);

  // The balance is still 7, so the next press sets the intervals to 100 again. At 1600 the ramp
  // assigns nothing and they remain.
  frmMain->lblmetru->Caption = "1600";
  ASSERT_TRUE(Click(frmMain->Button2));
  Tick(frmMain->Tsukoa);
  EXPECT_EQ(frmMain->Tmiti->Interval.get(), 100u);
  EXPECT_EQ(frmMain->Thasi->Interval.get(), 100u);
  EXPECT_EQ(frmMain->Tbatu->Interval.get(), 100u);
  EXPECT_EQ(frmMain->Tmaru->Interval.get(), 100u);
}

TEST_F(RunControlTest, PauseAndResumeInCentreStarModeBringsTheLeftStarBack) {
  ASSERT_TRUE(Click(frmMain->btnstart));
  frmMain->edtura->Text = "7";
  ASSERT_TRUE(Click(frmMain->Button2));
  ASSERT_TRUE(Click(frmMain->btnstart));
  ASSERT_TRUE(Click(frmMain->btnstart));
  // The mode hid both lane stars, and the resume looks at those alone, so it shows hosi1 beside
  // the centre star.
  EXPECT_TRUE(frmMain->hosi1->Visible);
  EXPECT_TRUE(frmMain->hosi3->Visible);
  // The balance is still 7, so this press opens the mode again and hides the lane star once more.
  ASSERT_TRUE(Click(frmMain->Button2));
  EXPECT_FALSE(frmMain->hosi1->Visible);
}

TEST_F(RunControlTest, SteeringRejectsABalanceThatIsNoNumber) {
  frmMain->hosi2->Visible = true;
  // Begins with the trigger digit on purpose: a parser that stopped at the first bad character
  // would read 7 and open centre-star mode.
  frmMain->edtura->Text = "7x";
  ExpectRejected([&] { ASSERT_TRUE(Click(frmMain->Button1)); }, "7x");
  ExpectRejected([&] { ASSERT_TRUE(Click(frmMain->Button2)); }, "7x");
  frmMain->edtura->Text = "";
  ExpectRejected([&] { ASSERT_TRUE(Click(frmMain->Button2)); }, "");
  // The game goes on.
  ASSERT_TRUE(Click(frmMain->btnstart));
  EXPECT_EQ(frmMain->btnstart->Caption.get(), "一時停止");
}

// The speed ramp: the distance read, and the interval the four road timers get.
struct RampCase {
  const char* distance;
  std::uint32_t interval;  // 0: none assigned
  // The caption after the tick; equal to the distance in the one case where the count can go no
  // higher.
  const char* written;
};

class SpeedRampTest : public GameTest, public ::testing::WithParamInterface<RampCase> {};

TEST_P(SpeedRampTest, AssignsTheBandsIntervalThenCountsOn) {
  const RampCase& c = GetParam();
  for (vcl::TTimer* timer : std::initializer_list<vcl::TTimer*>{frmMain->Tmiti, frmMain->Thasi,
                                                                frmMain->Tbatu, frmMain->Tmaru}) {
    // No band uses 123, so each interval the ramp assigns appears as a change, and a timer it
    // skips does not.
    timer->Interval = 123u;
  }
  frmMain->lblmetru->Caption = c.distance;
  const std::uint32_t expected = c.interval != 0u ? c.interval : 123u;
  Snapshot changes = ChangesOf([&] { Tick(frmMain->Tsukoa); });
  Snapshot wanted;
  // At 2147483647 the caption stays as it is, so no caption change may be expected.
  if (std::string(c.distance) != c.written) {
    wanted["frmMain.lblmetru.Caption"] = c.written;
  }
  if (c.interval != 0u) {
    for (const char* timer : {"Tmiti", "Thasi", "Tbatu", "Tmaru"}) {
      wanted[std::string("frmMain.") + timer + ".Interval"] = std::to_string(expected);
    }
  }
  // The whole snapshot is compared, so a tick that touched anything else, such as Tsukoa's own
  // interval, would fail here.
  EXPECT_EQ(changes, wanted);
  EXPECT_EQ(app.ErrorCount(), 0);
}

// Most bands are tested at their first and last distance. The interval follows the distance read,
// not the one written: 49 still gives 500 although the caption becomes 50, and 50 gives 400 on the
// next tick. Negative distances fall in the first band, and from 1500 on no interval is assigned.
INSTANTIATE_TEST_SUITE_P(
    Bands, SpeedRampTest,
    ::testing::Values(
        RampCase{"0", 500u, "1"}, RampCase{"-5", 500u, "-4"},
        RampCase{"-2147483648", 500u, "-2147483647"}, RampCase{"49", 500u, "50"},
        RampCase{"50", 400u, "51"}, RampCase{"79", 400u, "80"}, RampCase{"80", 300u, "81"},
        RampCase{"99", 300u, "100"}, RampCase{"100", 200u, "101"}, RampCase{"299", 200u, "300"},
        RampCase{"300", 150u, "301"}, RampCase{"499", 150u, "500"}, RampCase{"500", 100u, "501"},
        RampCase{"599", 100u, "600"}, RampCase{"600", 90u, "601"}, RampCase{"699", 90u, "700"},
        RampCase{"700", 80u, "701"}, RampCase{"799", 80u, "800"}, RampCase{"800", 70u, "801"},
        RampCase{"999", 70u, "1000"}, RampCase{"1000", 50u, "1001"}, RampCase{"1499", 50u, "1500"},
        RampCase{"1500", 0u, "1501"}, RampCase{"+42", 500u, "43"},
        RampCase{"2147483647", 0u, "2147483647"}),
    [](const auto& testInfo) {
      // Test names may not contain signs, so "-5" becomes "Distancem5" and "+42" becomes
      // "Distancep42".
      std::string name;
      for (const char ch : std::string(testInfo.param.distance)) {
        name += ch == '-' ? 'm' : ch == '+' ? 'p' : ch;
      }
      return "Distance" + name;
    });

TEST_F(GameTest, DistanceTickRejectsACaptionThatIsNoNumber) {
  frmMain->Tbatu->Interval = 123u;
  // The middle character is the letter O, so the text looks like 100 but is no number.
  frmMain->lblmetru->Caption = "1O0";
  ExpectRejected([&] { Tick(frmMain->Tsukoa); }, "1O0");
}

// The same interval assigned every 100 ms must not hold back a 500 ms timer.
TEST_F(RunControlTest, RunningRoadTimersTickAtTheirOwnPace) {
  ASSERT_TRUE(Click(frmMain->btnstart));
  // Tsukoa has ticked at 100, 200, 300 and 400 ms, each time assigning 500 to the road timers. If
  // such an assignment restarted their count, they would never reach their first tick.
  Wait(499);
  EXPECT_EQ(frmMain->lblmetru->Caption.get(), "4");
  EXPECT_EQ(frmMain->edtteki->Text.get(), "1");
  EXPECT_EQ(frmMain->edtmiti->Text.get(), "1");
  // At 500 ms the fifth distance tick and the first tick of the road timers fall together, moving
  // each step counter from 1 to 2.
  Wait(1);
  EXPECT_EQ(frmMain->lblmetru->Caption.get(), "5");
  EXPECT_EQ(frmMain->edtteki->Text.get(), "2");
  EXPECT_EQ(frmMain->edtmiti->Text.get(), "2");
  EXPECT_EQ(frmMain->edthasi->Text.get(), "2");
  EXPECT_THAT(VisibleObstacles(), ElementsAre("teki1"));
  // No items appear, since starting the game leaves Tmaru off.
  EXPECT_THAT(VisibleItems(), IsEmpty());
}

}  // namespace
}  // namespace veltora::testing
