// What a recorded game adds to the language: its header line, the clock held without firing
// (a late wake-up), a window raised without a click, and the finished runs --runs lists.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support.h"
#include "tools/replay/runs.h"

namespace veltora::replay {
// How a failed comparison shows a run.
void PrintTo(const FinishedRun& run, std::ostream* os) {
  *os << RunLine(run);
}
}  // namespace veltora::replay

namespace {

using replay_test::ParseDumps;
using replay_test::ProbeLog;
using replay_test::ReplayGame;
using replay_test::ReplayProbe;
using replay_test::RunExecutable;
using replay_test::WriteTempFile;
using veltora::replay::FinishedRun;
using veltora::replay::ReplayRuns;
using veltora::replay::RunsOptions;

constexpr char kHeader[] = "game 1.0.0.0 2026-12-26T14:03:07.250+09:00\n";

struct HeaderCase {
  std::string line;
  std::string message;  // "1: reason"
};

void PrintTo(const HeaderCase& c, std::ostream* os) {
  *os << testing::PrintToString(c.line);
}

class RejectedHeader : public testing::TestWithParam<HeaderCase> {};

TEST_P(RejectedHeader, IsABadScript) {
  const auto result = ReplayGame(GetParam().line + "\ndump\n");
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, GetParam().message + "\n");
}

const std::string kBadVersion =
    "1: the game's version is four dot-separated numbers, such as 1.0.0.0";
const std::string kBadStart =
    "1: the game's start is a local date and time with its UTC offset, "
    "YYYY-MM-DDTHH:MM:SS.mmm+HH:MM";

INSTANTIATE_TEST_SUITE_P(
    Header, RejectedHeader,
    testing::Values(
        HeaderCase{"game", "1: game takes a VERSION and a START"},
        HeaderCase{"game 1.0.0.0", "1: game takes a VERSION and a START"},
        HeaderCase{"game 1.0.0.0 2026-12-26T14:03:07.250+09:00 x",
                   "1: game takes a VERSION and a START"},
        HeaderCase{"game 1.0.0 2026-12-26T14:03:07.250+09:00", kBadVersion},
        HeaderCase{"game 1.0.0.0.0 2026-12-26T14:03:07.250+09:00", kBadVersion},
        HeaderCase{"game 1.0..0 2026-12-26T14:03:07.250+09:00", kBadVersion},
        HeaderCase{"game 1.0.0.x 2026-12-26T14:03:07.250+09:00", kBadVersion},
        HeaderCase{"game 1.0.0.-1 2026-12-26T14:03:07.250+09:00", kBadVersion},
        HeaderCase{"game 1.0.0.0 2026-12-26T14:03:07+09:00", kBadStart},
        HeaderCase{"game 1.0.0.0 2026-12-26T14:03:07.250", kBadStart},
        HeaderCase{"game 1.0.0.0 2026-12-26T14:03:07.250Z", kBadStart},
        HeaderCase{"game 1.0.0.0 2026-12-26T14:03:07.25+09:00", kBadStart},
        HeaderCase{"game 1.0.0.0 2026-12-26T14:03:07.250+0900", kBadStart},
        HeaderCase{"game 1.0.0.0 2026-12-26T14:03:07.250+24:00", kBadStart},
        HeaderCase{"game 1.0.0.0 2026-02-30T14:03:07.250+09:00", kBadStart},
        HeaderCase{"game 1.0.0.0 2026-12-26T24:03:07.250+09:00", kBadStart},
        // A later version may write what this one cannot read: its version is all that counts.
        HeaderCase{"game 1.0.0.1 2026-12-26T14:03:07.250+09:00",
                   "1: recorded by a newer version (1.0.0.1)"},
        HeaderCase{"game 1.10.0.0 a-start-of-another-kind",
                   "1: recorded by a newer version (1.10.0.0)"},
        HeaderCase{"game 2.0.0.0 2026-12-26T14:03:07.250+09:00",
                   "1: recorded by a newer version (2.0.0.0)"}));

TEST(Header, IsACommandOfLineOneOnly) {
  // Not on a later line, even after a blank one or a comment.
  for (const std::string before : {"\n", "# recorded\n", "wait 5\n", kHeader}) {
    const auto result = ReplayGame(before + kHeader);
    EXPECT_EQ(result.status, 2) << before;
    EXPECT_EQ(result.err, "2: game is only allowed on line 1\n") << before;
  }
  // A comment on line 1 stays a comment, whatever it says.
  const auto comment = ReplayGame("# game 9.0.0.0 nonsense\nwait 5\n");
  EXPECT_EQ(comment.status, 0) << comment.err;
  // An older version's header is taken, indented too.
  const auto older = ReplayGame("  game 0.9.12.3 2026-12-26T14:03:07.250-03:30\nwait 5\n");
  EXPECT_EQ(older.status, 0) << older.err;
}

TEST(Header, GivesTheStartToTheMillisecondUnlessTheCommandLineNamesOne) {
  // The header's digits are the local date and time at time 0; its offset says where it was
  // recorded and moves nothing.
  const std::string script =
      "game 1.0.0.0 2026-12-31T23:59:59.900-11:00\n"
      "wait 99\nclick Probe.btndate\nwait 1\nclick Probe.btndate\n";
  EXPECT_EQ(ProbeLog(script), "2026/12/31 23:59:59 2027/01/01 00:00:00");
  EXPECT_EQ(ProbeLog(script, {"--start", "2020-02-29T08:00:00", "-"}),
            "2020/02/29 08:00:00 2020/02/29 08:00:00");
}

struct HoldCase {
  const char* name;
  std::string script;
  std::string log;
};

void PrintTo(const HoldCase& c, std::ostream* os) {
  *os << c.name;
}

class Hold : public testing::TestWithParam<HoldCase> {};

TEST_P(Hold, MovesTheClockAndTheNextWaitFiresWhatIsOverdue) {
  EXPECT_EQ(ProbeLog(GetParam().script), GetParam().log);
}

INSTANTIATE_TEST_SUITE_P(
    Script, Hold,
    testing::Values(
        HoldCase{"FiresNothingItself", "set Probe.tA.Enabled true\nhold 500\n", ""},
        HoldCase{"WaitZeroFiresTheOverdueTickOnceAtThePresentTime",
                 "set Probe.tA.Enabled true\nhold 350\nwait 0\n", "A@350"},
        // The successor of a tick more than an interval late counts from now: no burst.
        HoldCase{"SuccessorOfALongStallCountsFromNow",
                 "set Probe.tA.Enabled true\nhold 350\nwait 99\nset Probe.log.Text -\nwait 1\n",
                 "- A@450"},
        // A tick late by less than its interval keeps its successor's due time.
        HoldCase{"SuccessorOfAShortDelayKeepsItsPlace",
                 "set Probe.tA.Enabled true\nhold 130\nwait 70\n", "A@130 A@200"},
        HoldCase{"OverdueTicksFireInTheOrderOfDueTimeAndScheduling",
                 "set Probe.tB.Interval 50\nset Probe.tB.Enabled true\nset Probe.tA.Enabled true\n"
                 "set Probe.tC.Enabled true\nhold 400\nwait 0\n",
                 "B@400 A@400 C@400"},
        HoldCase{"HoldsAndWaitsAddUp",
                 "set Probe.tA.Enabled true\nhold 40\nwait 20\nhold 40\nwait 0\n", "A@100"},
        // Inside a box as outside it; the handler that opened the box goes on at the new time.
        HoldCase{"IsCarriedOutInsideABox",
                 "set Probe.tbox.Enabled true\nwait 250\nset Probe.tA.Enabled true\nhold 150\n"
                 "wait 0\nok\nset Probe.tbox.Enabled false\n",
                 "box@250 A@400 back@400"},
        // `hold MS LATE`: the ticks due before the span's end fire on time; the one due at
        // its end fires LATE later, with the next wait, as after `wait MS-1` and `hold LATE+1`.
        HoldCase{"WithItsLatenessFiresTheTicksBeforeTheSpanOnTime",
                 "set Probe.tA.Enabled true\nhold 300 30\nwait 0\n", "A@100 A@200 A@330"},
        HoldCase{"WithItsLatenessIsTheWaitAndHoldItStandsFor",
                 "set Probe.tA.Enabled true\nwait 299\nhold 31\nwait 0\n", "A@100 A@200 A@330"},
        HoldCase{"OfNoLatenessKeepsTheTickDueAtItsEndForTheNextWait",
                 "set Probe.tA.Enabled true\nhold 100 0\nset Probe.log.Text -\nwait 0\n",
                 "- A@100"}));

// `hold MS LATE THEN` is `hold MS LATE` and then `wait THEN`; with MS 0, `hold LATE` and then
// `wait THEN`. Each case gives the line and what it stands for, which must log alike.
struct HoldThenCase {
  const char* name;
  std::string folded;
  std::string expanded;
  std::string log;
};

void PrintTo(const HoldThenCase& c, std::ostream* os) {
  *os << c.name;
}

class HoldThen : public testing::TestWithParam<HoldThenCase> {};

TEST_P(HoldThen, IsTheHoldAndTheWaitItStandsFor) {
  EXPECT_EQ(ProbeLog(GetParam().folded), GetParam().log);
  EXPECT_EQ(ProbeLog(GetParam().expanded), GetParam().log);
}

INSTANTIATE_TEST_SUITE_P(
    Script, HoldThen,
    testing::Values(
        HoldThenCase{"AWaitOfNothingFiresTheLateTick", "set Probe.tA.Enabled true\nhold 300 30 0\n",
                     "set Probe.tA.Enabled true\nhold 300 30\nwait 0\n", "A@100 A@200 A@330"},
        // The late tick's successor keeps its place, and the wait fires it and the next one.
        HoldThenCase{"ItsWaitGoesOnFiringOnTime", "set Probe.tA.Enabled true\nhold 300 30 170\n",
                     "set Probe.tA.Enabled true\nhold 300 30\nwait 170\n",
                     "A@100 A@200 A@330 A@400 A@500"},
        // A span of 0: the late tick was due at once. Nothing fires before the hold, not even
        // a tick overdue already, which fires once, late, with the wait.
        HoldThenCase{"ASpanOfNothingHoldsLate",
                     "set Probe.tA.Enabled true\nhold 150\nhold 0 100 0\n",
                     "set Probe.tA.Enabled true\nhold 150\nhold 100\nwait 0\n", "A@250"},
        // A span of 1 is a `wait 0` first, which fires what is overdue.
        HoldThenCase{"ASpanOfOneFiresWhatIsOverdueFirst",
                     "set Probe.tA.Enabled true\nhold 150\nhold 1 0 0\n",
                     "set Probe.tA.Enabled true\nhold 150\nwait 0\nhold 1\nwait 0\n", "A@150"},
        // The wait fires the late tick that opens a box; the lines after it are read inside
        // the box, and when it closes the wait goes on to its end (290 here).
        HoldThenCase{"ItsWaitOpensABoxAndGoesOnAfterIt",
                     "set Probe.tbox.Enabled true\nhold 250 0 40\nwait 10\nok\n"
                     "set Probe.tbox.Enabled false\nset Probe.tA.Enabled true\nwait 100\n",
                     "set Probe.tbox.Enabled true\nhold 250 0\nwait 40\nwait 10\nok\n"
                     "set Probe.tbox.Enabled false\nset Probe.tA.Enabled true\nwait 100\n",
                     "box@250 back@260 A@390"},
        // Inside a box as outside it.
        HoldThenCase{"IsCarriedOutInsideABox",
                     "set Probe.tbox.Enabled true\nwait 250\nset Probe.tA.Enabled true\n"
                     "hold 100 50 0\nok\nset Probe.tbox.Enabled false\n",
                     "set Probe.tbox.Enabled true\nwait 250\nset Probe.tA.Enabled true\n"
                     "hold 100 50\nwait 0\nok\nset Probe.tbox.Enabled false\n",
                     "box@250 A@400 back@400"}));

TEST(Hold, StopsAtTheEndOfTheClock) {
  const auto result =
      ReplayProbe("wait 5\nhold 86400000\ndump\n", {"--start", "9999-12-31T00:00:00", "-"});
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "2: the clock would pass 9999-12-31\n");
  // With its lateness the whole of it counts, and nothing fires, not even its span's ticks.
  const auto late = ReplayProbe("set Probe.tA.Enabled true\nhold 86399999 1\ndump\n",
                                {"--start", "9999-12-31T00:00:00", "-"});
  EXPECT_EQ(late.status, 1);
  EXPECT_EQ(late.out, "");
  EXPECT_EQ(late.err, "2: the clock would pass 9999-12-31\n");
  // With the wait after it, the end of that wait is the line's end: one past the clock's end
  // is refused, what ran before it stays printed; at the clock's end it runs.
  const std::vector<std::string> atTheEnd{"--start", "9999-12-31T00:00:00", "-"};
  const std::string before = ReplayProbe("set Probe.tA.Enabled true\ndump\n", atTheEnd).out;
  for (const std::string line :
       {"hold 86399998 0 2", "hold 1 0 86399999", "hold 0 1 86399999", "hold 5 86399990 5"}) {
    const auto then =
        ReplayProbe("set Probe.tA.Enabled true\ndump\n" + line + "\ndump\n", atTheEnd);
    EXPECT_EQ(then.status, 1) << line;
    EXPECT_EQ(then.out, before) << line;
    EXPECT_EQ(then.err, "3: the clock would pass 9999-12-31\n") << line;
  }
  const auto fits = ReplayProbe("hold 86399998 0 1\ndump\n", atTheEnd);
  EXPECT_EQ(fits.status, 0) << fits.err;
  EXPECT_NE(fits.out.find("--- t=86399999\n"), std::string::npos) << fits.out;
}

TEST(Raise, BringsAShownWindowToTheFrontAndIsIgnoredLikeAClick) {
  const auto result = ReplayGame(
      "click Form1.Button1\nraise Form1\ndump\nraise frmkiroku\nraise frmMain\ndump\n"
      "set frmMain.edtteki.Text 9\nclick frmMain.btnstart\nwait 500\nraise Form1\ndump\n");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err,
            "ignored: 4: frmkiroku is not shown\n"
            "ignored: 10: a message box is open\n");
  const auto dumps = ParseDumps(result.out);
  ASSERT_EQ(dumps.size(), 3u);
  EXPECT_EQ(dumps[0].keys.at("app.front"), "Form1");
  EXPECT_EQ(dumps[1].keys.at("app.front"), "frmMain");
  EXPECT_EQ(dumps[2].keys.at("app.modal"), "終了！");
  EXPECT_EQ(dumps[2].keys.at("app.front"), "frmMain");
}

// Three runs: one of 4 (ends at 500 ms), one in the centre-star mode that ends at once, and
// a third whose box is still open when the recording ends, which does not count.
const std::string kThreeRuns = std::string(kHeader) +
                               "click Form1.Button1\n"
                               "set frmMain.edtteki.Text 9\n"
                               "click frmMain.btnstart\n"
                               "wait 500\n"
                               "ok\n"
                               "click frmkiroku.btnmodoru\n"
                               "set frmMain.edtura.Text 7\n"
                               "click Form1.Button1\n"
                               "click frmMain.Button2\n"
                               "set frmMain.edtteki.Text 9\n"
                               "click frmMain.btnstart\n"
                               "wait 59000\n"
                               "ok\n"
                               "click frmkiroku.btnmodoru\n"
                               "click Form1.Button1\n"
                               "set frmMain.edtteki.Text 9\n"
                               "click frmMain.btnstart\n"
                               "wait 500\n";

TEST(Runs, AreTheRunsWhoseRecordWindowOpened) {
  const auto result = ReplayRuns(kThreeRuns);
  EXPECT_EQ(result.status, 0) << result.error;
  EXPECT_EQ(result.error, "");
  EXPECT_EQ(result.runs, (std::vector<FinishedRun>{{1, 4, "2026-12-26T14:03:07", false},
                                                   {2, 0, "2026-12-26T14:03:07", true}}));
  EXPECT_EQ(result.header, "2026-12-26T14:03:07.250+09:00");
  EXPECT_GT(result.timerEvents, 0u);
  // The tool prints the same, one line each, and no dumps.
  const auto tool = RunExecutable({"--runs", WriteTempFile("three.txt", kThreeRuns + "dump\n")});
  EXPECT_EQ(tool.status, 0);
  EXPECT_EQ(tool.err, "");
  EXPECT_EQ(tool.out, "1 4 2026-12-26T14:03:07\n2 0 2026-12-26T14:03:07 centre\n");
}

TEST(Runs, TakeTheDistanceAndTimeOfTheTickThatEndedThem) {
  // A four-digit distance at 150 ms, the first tick after midnight: the date moves on.
  const auto result = ReplayRuns(
      "game 1.0.0.0 2026-12-31T23:59:59.900+00:00\nclick Form1.Button1\n"
      "set frmMain.lblmetru.Caption 1234\nset frmMain.edtteki.Text 9\nclick frmMain.btnstart\n"
      "wait 500\nok\n");
  EXPECT_EQ(result.status, 0) << result.error;
  EXPECT_EQ(result.runs, (std::vector<FinishedRun>{{1, 1235, "2027-01-01T00:00:00", false}}));
  EXPECT_EQ(ReplayRuns("wait 5\n").header, std::nullopt);
}

TEST(Runs, ReportTheToolsFailures) {
  struct Failure {
    std::string script;
    RunsOptions options;
    int status;
    std::string error;
  };
  const std::vector<Failure> failures = {
      {kThreeRuns, RunsOptions{3}, 1, "5: more than 3 timer events"},
      {std::string(kHeader) + kHeader, {}, 2, "2: game is only allowed on line 1"},
      {"game 7.0.0.0 x\nwait 5\n", {}, 2, "1: recorded by a newer version (7.0.0.0)"},
      {"wait 5\nok\n", {}, 2, "2: no message box is open"},
      {"wait 5\n\xFF\n", {}, 2, "veltora-replay: standard input: line 2 is not UTF-8"},
  };
  for (const Failure& failure : failures) {
    const auto result = ReplayRuns(failure.script, failure.options);
    EXPECT_EQ(result.status, failure.status) << failure.script;
    EXPECT_EQ(result.error, failure.error) << failure.script;
    EXPECT_TRUE(result.runs.empty());
  }
  const auto both = RunExecutable({"--runs", "--pictures", "/tmp", "-"});
  EXPECT_EQ(both.status, 2);
  EXPECT_EQ(both.err,
            "veltora-replay: --runs and --pictures do not go together\n"
            "Try 'veltora-replay --help'.\n");
}

}  // namespace
