// Running a script on the probe window: the timer order on the virtual clock, writes through
// `set`, message boxes that read the script inside their handler, and reported errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support.h"
#include "vcl/application.h"

namespace {

using replay_test::ParseDumps;
using replay_test::ReplayProbe;

using replay_test::ProbeLog;

struct TimerCase {
  const char* name;
  std::string script;
  std::string log;
};

void PrintTo(const TimerCase& c, std::ostream* os) {
  *os << c.name;
}

class TimerOrder : public testing::TestWithParam<TimerCase> {};

TEST_P(TimerOrder, FiresTicksByDueTimeThenBySchedulingOrder) {
  EXPECT_EQ(ProbeLog(GetParam().script), GetParam().log);
}

INSTANTIATE_TEST_SUITE_P(
    Script, TimerOrder,
    testing::Values(
        TimerCase{"EnabledFirstFiresFirst",
                  "set Probe.tB.Enabled true\nset Probe.tA.Enabled true\nwait 100\n",
                  "B@100 A@100"},
        TimerCase{"SuccessorQueuesBehindAnOlderTick",
                  "set Probe.tA.Enabled true\nset Probe.tB.Interval 50\n"
                  "set Probe.tB.Enabled true\nwait 100\n",
                  "B@50 A@100 B@100"},
        TimerCase{"SameIntervalKeepsTheCountdown",
                  "set Probe.tA.Enabled true\nset Probe.tB.Enabled true\nwait 50\n"
                  "set Probe.tA.Interval 100\nset Probe.tA.Enabled true\nwait 50\n",
                  "A@100 B@100"},
        TimerCase{"NewIntervalReschedulesFromNow",
                  "set Probe.tA.Enabled true\nset Probe.tB.Enabled true\nwait 50\n"
                  "set Probe.tA.Interval 50\nwait 50\n",
                  "B@100 A@100"},
        TimerCase{"ReEnablingQueuesBehind",
                  "set Probe.tA.Enabled true\nset Probe.tB.Enabled true\n"
                  "set Probe.tA.Enabled false\nset Probe.tA.Enabled true\nwait 100\n",
                  "B@100 A@100"},
        TimerCase{"IntervalZeroDropsTheTickWhileItLasts",
                  "set Probe.tA.Enabled true\nset Probe.tA.Interval 0\nwait 500\n"
                  "set Probe.tA.Interval 30\nwait 60\n",
                  "A@530 A@560"},
        TimerCase{"HandlerStopsATimerDueTheSameMillisecond",
                  "set Probe.action.Text disableB\nset Probe.tA.Enabled true\n"
                  "set Probe.tB.Enabled true\nwait 300\n",
                  "A@100 A@200 A@300"},
        TimerCase{"HandlerStartsATimerThatFiresWithinTheWait",
                  "set Probe.action.Text enableC\nset Probe.tA.Enabled true\nwait 200\n",
                  "A@100 A@200 C@200"},
        TimerCase{"HandlerChangesAnIntervalAfterItsOwnTick",
                  "set Probe.action.Text intervalB50\nset Probe.tA.Enabled true\n"
                  "set Probe.tB.Enabled true\nwait 200\n",
                  "A@100 B@150 A@200 B@200"},
        TimerCase{"TickDueAtTheEndOfTheWaitFires",
                  "set Probe.tA.Enabled true\nwait 99\nset Probe.log.Text -\nwait 1\n", "- A@100"},
        TimerCase{"DisabledTimerNeverFires",
                  "set Probe.tA.Enabled true\nwait 150\nset Probe.tA.Enabled false\nwait 1000\n",
                  "A@100"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(Script, ClockMovesToTheEndOfEveryWait) {
  const auto result = ReplayProbe("wait 0\ndump\nwait 7\nwait 993\ndump\n");
  ASSERT_EQ(result.status, 0);
  const auto dumps = ParseDumps(result.out);
  ASSERT_EQ(dumps.size(), 2u);
  EXPECT_EQ(dumps[0].header, "--- t=0");
  EXPECT_EQ(dumps[1].header, "--- t=1000");
}

TEST(Script, ClickIsDeliveredOnlyToAVisibleButtonOfAShownWindow) {
  const auto result = ReplayProbe(
      "click Probe.btnhidden\n"
      "set Probe.btnhidden.Visible true\n"
      "click Probe.btnhidden\n"
      "dump\n");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "ignored: 1: Probe.btnhidden is not visible\n");
  EXPECT_EQ(ParseDumps(result.out).at(0).keys.at("Probe.log.Text"), "hidden@0");
}

// A box keeps reading the script: waits fire timers, dumps show it, clicks and closes are
// ignored; after `ok` the handler carries on.
TEST(MessageBox, ReadsCommandsInsideTheHandlerUntilOk) {
  const auto result = ReplayProbe(
      "set Probe.tA.Enabled true\n"
      "click Probe.btnbox\n"
      "wait 250\n"
      "dump\n"
      "click Probe.btnbox\n"
      "close Probe\n"
      "set Probe.tA.Enabled false\n"
      "ok\n"
      "dump\n");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err,
            "ignored: 5: a message box is open\n"
            "ignored: 6: a message box is open\n");
  const auto dumps = ParseDumps(result.out);
  ASSERT_EQ(dumps.size(), 2u);
  EXPECT_EQ(dumps[0].header, "--- t=250");
  EXPECT_EQ(dumps[0].keys.at("app.modal"), "from click");
  EXPECT_EQ(dumps[0].keys.at("Probe.log.Text"), "click@0 A@100 A@200");
  EXPECT_EQ(dumps[1].keys.at("app.modal"), "");
  EXPECT_EQ(dumps[1].keys.at("Probe.log.Text"), "click@0 A@100 A@200 after@250");
  EXPECT_EQ(dumps[1].keys.at("Probe.Visible"), "true");
}

// A box opened by a tick: after `ok` the outer wait goes on firing up to its own end.
TEST(MessageBox, OuterWaitGoesOnAfterTheBoxOfATick) {
  const auto result = ReplayProbe(
      "set Probe.tbox.Enabled true\n"
      "wait 600\n"
      "dump\n"
      "ok\n"
      "dump\n"
      "ok\n"
      "dump\n");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  const auto dumps = ParseDumps(result.out);
  ASSERT_EQ(dumps.size(), 3u);
  EXPECT_EQ(dumps[0].header, "--- t=250");
  EXPECT_EQ(dumps[0].keys.at("app.modal"), "tick@250");
  EXPECT_EQ(dumps[1].header, "--- t=500");
  EXPECT_EQ(dumps[1].keys.at("app.modal"), "tick@500");
  EXPECT_EQ(dumps[2].header, "--- t=600");
  EXPECT_EQ(dumps[2].keys.at("app.modal"), "");
  EXPECT_EQ(dumps[2].keys.at("Probe.log.Text"), "box@250 back@250 box@500 back@500");
}

// A wait inside the box may carry the clock past the outer wait's end; it never goes back.
TEST(MessageBox, InnerWaitPastTheOuterEndLeavesItNothingToDo) {
  const auto result = ReplayProbe(
      "set Probe.tbox.Enabled true\n"
      "wait 300\n"
      "set Probe.tbox.Enabled false\n"
      "set Probe.tA.Enabled true\n"
      "wait 500\n"
      "ok\n"
      "dump\n");
  EXPECT_EQ(result.status, 0);
  const auto dumps = ParseDumps(result.out);
  ASSERT_EQ(dumps.size(), 1u);
  EXPECT_EQ(dumps[0].header, "--- t=750");
  EXPECT_EQ(dumps[0].keys.at("Probe.log.Text"), "box@250 A@350 A@450 A@550 A@650 A@750 back@750");
}

TEST(MessageBox, OkClosesTheInnermostOfNestedBoxes) {
  const auto result = ReplayProbe(
      "set Probe.tbox.Enabled true\n"
      "wait 250\n"
      "wait 250\n"
      "dump\n"
      "ok\n"
      "dump\n"
      "set Probe.tbox.Enabled false\n"
      "ok\n"
      "dump\n");
  EXPECT_EQ(result.status, 0);
  const auto dumps = ParseDumps(result.out);
  ASSERT_EQ(dumps.size(), 3u);
  EXPECT_EQ(dumps[0].keys.at("app.modal"), "tick@500");
  EXPECT_EQ(dumps[1].keys.at("app.modal"), "tick@250");
  EXPECT_EQ(dumps[1].keys.at("Probe.log.Text"), "box@250 box@500 back@500");
  EXPECT_EQ(dumps[2].keys.at("app.modal"), "");
  EXPECT_EQ(dumps[2].keys.at("Probe.log.Text"), "box@250 box@500 back@500 back@500");
}

// The script ends inside a box opened during a very long wait: the tool ends at once, and
// neither the rest of the handler nor further ticks report anything.
TEST(MessageBox, ScriptEndingInsideABoxEndsTheRun) {
  const auto result = ReplayProbe(
      "set Probe.after.Text x\n"
      "set Probe.tA.Enabled true\n"
      "set Probe.tbox.Enabled true\n"
      "wait 100000000000000\n"
      "dump\n");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  const auto dumps = ParseDumps(result.out);
  ASSERT_EQ(dumps.size(), 1u);
  EXPECT_EQ(dumps[0].header, "--- t=250");
  EXPECT_EQ(dumps[0].keys.at("app.modal"), "tick@250");
}

TEST(MessageBox, OkWithNoBoxOpenStopsAfterWhatRan) {
  const auto result = ReplayProbe("wait 10\ndump\nok\ndump\n");
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err, "3: no message box is open\n");
  const auto dumps = ParseDumps(result.out);
  ASSERT_EQ(dumps.size(), 1u);
  EXPECT_EQ(dumps[0].header, "--- t=10");
}

// An exception that escapes a handler is counted and reported, and the run goes on.
TEST(HandlerErrors, AreCountedAndReportedOnePerEscape) {
  const auto result = ReplayProbe(
      "set Probe.after.Text x\n"
      "click Probe.btnbox\n"
      "ok\n"
      "set Probe.after.Text 12x\n"
      "click Probe.btnbox\n"
      "ok\n"
      "dump\n");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err,
            "error: 'x' is not a valid integer value\n"
            "error: '12x' is not a valid integer value\n");
  const auto dumps = ParseDumps(result.out);
  ASSERT_EQ(dumps.size(), 1u);
  EXPECT_EQ(dumps[0].keys.at("app.errors"), "2");
  EXPECT_EQ(dumps[0].keys.at("Probe.log.Text"), "click@0 after@0 click@0 after@0");
}

TEST(StartTime, SetsNowAtVirtualTimeZero) {
  const auto result = ReplayProbe("wait 1500\nclick Probe.btndate\ndump\n",
                                  {"--start", "2024-07-04T23:59:59", "-"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(ParseDumps(result.out).at(0).keys.at("Probe.log.Text"), "2024/07/05 00:00:00");
}

// Now() reads right over the whole range of starts, and after waits carry the clock past the
// end of a nanosecond count.
TEST(StartTime, NowIsRightFromYearOneTo9999) {
  struct {
    const char* start;
    const char* wait;
    const char* now;
  } const cases[] = {
      {"0001-01-01T00:00:00", "wait 1000\n", "1/01/01 00:00:01"},
      {"1677-09-21T00:12:42", "", "1677/09/21 00:12:42"},
      {"2262-04-11T00:00:00", "wait 172800000\n", "2262/04/13 00:00:00"},
      {"9999-12-31T23:59:59", "wait 999\n", "9999/12/31 23:59:59"},
  };
  for (const auto& c : cases) {
    const auto result =
        ReplayProbe(std::string(c.wait) + "click Probe.btndate\ndump\n", {"--start", c.start, "-"});
    ASSERT_EQ(result.status, 0) << c.start << result.err;
    EXPECT_EQ(ParseDumps(result.out).at(0).keys.at("Probe.log.Text"), c.now) << c.start;
  }
}

// The clock ends at the last millisecond of 9999-12-31: a wait that would pass it fires
// nothing and ends the tool with 1; what ran before stays printed.
TEST(ClockEnd, AWaitPastTheLastMillisecondEndsTheTool) {
  const auto atTheEnd = ReplayProbe("set Probe.tA.Enabled true\nwait 900\ndump\nwait 100\ndump\n",
                                    {"--start", "9999-12-31T23:59:59", "-"});
  EXPECT_EQ(atTheEnd.status, 1);
  EXPECT_EQ(atTheEnd.err, "4: the clock would pass 9999-12-31\n");
  // Not an ASSERT: the cases below must run whatever this one gives.
  const auto dumps = ParseDumps(atTheEnd.out);
  EXPECT_EQ(dumps.size(), 1u);
  if (!dumps.empty()) {
    EXPECT_EQ(dumps[0].keys.at("Probe.log.Text"),
              "A@100 A@200 A@300 A@400 A@500 A@600 A@700 A@800 A@900");
  }

  // Inside a box too.
  const auto inABox = ReplayProbe("click Probe.btnbox\nwait 60000\nok\ndump\n",
                                  {"--start", "9999-12-31T23:59:00", "-"});
  EXPECT_EQ(inABox.status, 1);
  EXPECT_EQ(inABox.err, "2: the clock would pass 9999-12-31\n");
  EXPECT_EQ(inABox.out, "");

  // Waits of the longest form from today, a few thousand of them: the first one ends it.
  std::string longWaits;
  for (int i = 0; i < 9223; ++i) {
    longWaits += "wait 999999999999999\n";
  }
  const auto fromToday = ReplayProbe(longWaits + "dump\n");
  EXPECT_EQ(fromToday.status, 1);
  EXPECT_EQ(fromToday.err, "1: the clock would pass 9999-12-31\n");
  EXPECT_EQ(fromToday.out, "");
}

// A tick of `tbox` every 250 ms opens a box inside the box before: 64 may be open at once,
// the 65th ends the tool with 1, also when the script would go a few thousand deep.
TEST(MessageBoxes, AtMost64OpenAtOnce) {
  auto nested = [](int depth) {
    std::string script = "set Probe.tbox.Enabled true\n";
    for (int i = 0; i < depth; ++i) {
      script += "wait 250\n";
    }
    return ReplayProbe(script + "dump\n");
  };
  const auto deepest = nested(64);
  EXPECT_EQ(deepest.status, 0) << deepest.err;
  ASSERT_EQ(ParseDumps(deepest.out).size(), 1u);
  EXPECT_EQ(ParseDumps(deepest.out)[0].keys.at("app.modal").substr(0, 10), "tick@16000");

  for (const int depth : {65, 5000}) {
    const auto tooDeep = nested(depth);
    EXPECT_EQ(tooDeep.status, 1) << depth;
    EXPECT_EQ(tooDeep.err,
              "66: a message box would open inside 64 others, the most the tool keeps open\n")
        << depth;
    EXPECT_EQ(tooDeep.out, "");
  }
}

// A run fires at most RunLimits::timerEvents timer events: the one that would come next ends
// the tool with 1 and the line of the wait it falls in, inside a box too; what ran before
// stays printed.
TEST(TimerEventLimit, TheEventPastTheLimitEndsTheTool) {
  const veltora::replay::RunLimits five{.timerEvents = 5};
  const auto atTheTop =
      ReplayProbe("set Probe.tA.Enabled true\nwait 500\ndump\nwait 100\ndump\n", {"-"}, five);
  EXPECT_EQ(atTheTop.status, 1);
  EXPECT_EQ(atTheTop.err, "4: more than 5 timer events\n");
  const auto dumps = ParseDumps(atTheTop.out);
  ASSERT_EQ(dumps.size(), 1u);
  EXPECT_EQ(dumps[0].keys.at("Probe.log.Text"), "A@100 A@200 A@300 A@400 A@500");

  const auto inABox = ReplayProbe(
      "set Probe.tA.Enabled true\nclick Probe.btnbox\nwait 1000\nok\ndump\n", {"-"}, five);
  EXPECT_EQ(inABox.status, 1);
  EXPECT_EQ(inABox.err, "3: more than 5 timer events\n");
  EXPECT_EQ(inABox.out, "");
}

TEST(StartUpFailure, GivesStatusOneWithTheMessage) {
  const auto result = replay_test::Replay("dump\n", [] {
    const vcl::ELayoutError failure("probe.dfm:3: TPanel has no property 'Colour'");
    vcl::Application->ShowException(&failure);
    return 1;
  });
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_NE(result.err.find("probe.dfm:3: TPanel has no property 'Colour'"), std::string::npos)
      << result.err;
}

}  // namespace
