// The real veltora-replay: its command line, exit statuses and whole runs of the game.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support.h"

namespace {

using replay_test::ParseDumps;
using replay_test::ReplayGame;
using replay_test::RunExecutable;
using replay_test::RunExecutableVia;
using replay_test::RunExecutableWith;
using replay_test::Stream;
using replay_test::WriteTempFile;

// Whether a sanitizer runs with the tool, which then needs far more address space.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

std::string ScriptPath(const std::string& name) {
  return std::string(REPLAY_SCRIPTS_DIR) + "/" + name;
}

TEST(CommandLine, HelpPrintsTheUsage) {
  const auto result = RunExecutable({"--help"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out.rfind(
                "Usage: veltora-replay [--start YYYY-MM-DDTHH:MM:SS] [--pictures DIR | --runs] "
                "[SCRIPT | -]\n",
                0),
            0u)
      << result.out;
  EXPECT_EQ(result.err, "");
}

TEST(CommandLine, ReadsTheScriptFromAFileOrStandardInput) {
  const std::string script = "wait 500\ndump\n";
  const auto fromFile = RunExecutable({WriteTempFile("plain.txt", script)});
  const auto fromDash = RunExecutable({"-"}, script);
  const auto fromNothing = RunExecutable({}, script);
  EXPECT_EQ(fromFile.status, 0);
  EXPECT_EQ(fromFile.err, "");
  EXPECT_EQ(ParseDumps(fromFile.out).size(), 1u);
  EXPECT_EQ(fromDash.out, fromFile.out);
  EXPECT_EQ(fromNothing.out, fromFile.out);
}

struct BadInvocation {
  const char* name;
  std::vector<std::string> args;
  std::string input;
};

void PrintTo(const BadInvocation& c, std::ostream* os) {
  *os << c.name;
}

class RejectedInvocation : public testing::TestWithParam<BadInvocation> {};

TEST_P(RejectedInvocation, ExitsWithTwoAndRunsNothing) {
  const auto result = RunExecutable(GetParam().args, GetParam().input);
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_NE(result.err, "");
}

INSTANTIATE_TEST_SUITE_P(
    CommandLine, RejectedInvocation,
    testing::Values(
        BadInvocation{"MissingFile", {"/nonexistent/script.txt"}, ""},
        BadInvocation{"Directory", {"/"}, ""},
        BadInvocation{"NotUtf8", {"-"}, "dump\nset Form1.Label1.Caption \xff\xfe\n"},
        BadInvocation{"UnknownOption", {"--fast", "-"}, "dump\n"},
        BadInvocation{"TwoScripts", {"a.txt", "b.txt"}, ""},
        BadInvocation{"StartWithoutValue", {"--start"}, "dump\n"},
        BadInvocation{"StartNotADate", {"--start", "2024-02-30T00:00:00", "-"}, "dump\n"},
        BadInvocation{"StartWithoutSeconds", {"--start", "2024-02-03T00:00", "-"}, "dump\n"},
        BadInvocation{"StartYearZero", {"--start", "0000-12-31T23:59:59", "-"}, "dump\n"},
        BadInvocation{"BadScript", {"-"}, "dump\nclick Form1.Panel2\n"},
        BadInvocation{"OkWithoutBox", {"-"}, "ok\ndump\n"}),
    [](const auto& param) { return std::string(param.param.name); });

TEST(CommandLine, NotUtf8NamesTheLine) {
  const auto result = RunExecutable({"-"}, "dump\n# fine\n\xc3\x28\n");
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err, "veltora-replay: standard input: line 3 is not UTF-8\n");
}

// A script's path is named whole in a message, with what would not show escaped visibly.
TEST(CommandLine, MessagesNameTheScriptsPathSafely) {
  const std::string name = "run\x1B[2J\n" + std::string(50, 'x') + "\xFF.txt";
  const std::string shown = "run\\x1B[2J\\n" + std::string(50, 'x') + "\\xFF.txt";
  const std::string path = WriteTempFile(name, "dump\n\xC3\x28\n");
  const std::string folder = path.substr(0, path.size() - name.size());
  const auto notUtf8 = RunExecutable({path});
  EXPECT_EQ(notUtf8.status, 2);
  EXPECT_EQ(notUtf8.err, "veltora-replay: " + folder + shown + ": line 2 is not UTF-8\n");
  const auto missing = RunExecutable({path + "\r"});
  EXPECT_EQ(missing.status, 2);
  EXPECT_EQ(missing.err.rfind("veltora-replay: cannot read " + folder + shown + "\\r: ", 0), 0u)
      << missing.err;
}

// Standard input that cannot be read is a bad command line; nothing runs.
TEST(CommandLine, UnreadableStandardInputExitsWithTwo) {
  for (const Stream in : {Stream::Closed, Stream::Directory}) {
    const auto result = RunExecutableWith({"-"}, in, Stream::File);
    EXPECT_EQ(result.status, 2) << result.err;
    EXPECT_EQ(result.out, "");
    EXPECT_EQ(result.err.rfind("veltora-replay: cannot read standard input: ", 0), 0u)
        << result.err;
  }
}

// Output that cannot be written is never lost silently: a message and exit 1.
TEST(CommandLine, UnwritableOutputExitsWithOneAndSaysSo) {
  const std::vector<std::vector<std::string>> invocations{{"--help"}, {"--version"}, {"-"}};
  for (const Stream out : {Stream::Closed, Stream::Full, Stream::BrokenPipe}) {
    for (const auto& args : invocations) {
      const auto result = RunExecutableWith(args, Stream::File, out, "wait 500\ndump\n");
      EXPECT_EQ(result.status, 1) << args[0] << " " << static_cast<int>(out);
      EXPECT_EQ(result.err.rfind("veltora-replay: cannot write the output: ", 0), 0u) << result.err;
    }
  }
}

// Endless input is read only as far as the line that makes the script bad, and no more of
// a long line is held than a line may have.
TEST(CommandLine, EndlessInputStopsAtTheBadLine) {
  const auto zeros = RunExecutable({"/dev/zero"});
  EXPECT_EQ(zeros.status, 2);
  EXPECT_EQ(zeros.out, "");
  EXPECT_EQ(zeros.err, "1: the line is longer than 65536 bytes\n");
  const auto piped = RunExecutableVia("{ echo dump; cat /dev/zero; } | \"$0\" \"$@\"", {"-"});
  EXPECT_EQ(piped.status, 2);
  EXPECT_EQ(piped.err, "2: the line is longer than 65536 bytes\n");
  const auto notUtf8 =
      RunExecutableVia("{ printf 'dump\\n\\377\\n'; yes dump; } | \"$0\" \"$@\"", {"-"});
  EXPECT_EQ(notUtf8.status, 2);
  EXPECT_EQ(notUtf8.err, "veltora-replay: standard input: line 2 is not UTF-8\n");
}

// Memory running out is a failure of the tool: a message and exit 1, not an abort.
TEST(CommandLine, OutOfMemoryIsAMessageAndExitOne) {
  if (kSanitized) {
    GTEST_SKIP() << "the sanitizers reserve more address space than the cap leaves";
  }
  std::string script;
  for (int i = 0; i < 1'000'000; ++i) {
    script += "set Form1.edtsuji.Text " + std::to_string(i) + "\n";
  }
  const auto result = RunExecutableVia("ulimit -v 200000 && exec \"$0\" \"$@\"", {"-"}, script);
  EXPECT_EQ(result.status, 1) << result.signal;
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "veltora-replay: out of memory\n");
}

TEST(CommandLine, OkWithoutBoxKeepsWhatRanBefore) {
  const auto result = RunExecutable({"-"}, "wait 500\ndump\nok\ndump\n");
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err, "3: no message box is open\n");
  EXPECT_EQ(ParseDumps(result.out).size(), 1u);
}

TEST(CommandLine, ClosingTheMainWindowEndsWithZero) {
  const auto result = RunExecutable({"-"}, "dump\nclose Form1\ndump\nok\n");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "");
  EXPECT_EQ(ParseDumps(result.out).size(), 1u);
}

// The title's frame: red for 500 ms, then one colour per tick, red again after seven.
TEST(Title, FrameColourCycle) {
  const auto result = RunExecutable({"-"}, "wait 500\ndump\nwait 3000\ndump\nwait 500\ndump\n");
  ASSERT_EQ(result.status, 0) << result.err;
  const auto dumps = ParseDumps(result.out);
  ASSERT_EQ(dumps.size(), 3u);
  const std::vector<std::pair<std::string, std::string>> expected{
      {"clBlue", "2"}, {"clRed", "1"}, {"clBlue", "2"}};
  const std::vector<std::string> headers{"--- t=500", "--- t=3500", "--- t=4000"};
  for (std::size_t d = 0; d < dumps.size(); ++d) {
    EXPECT_EQ(dumps[d].header, headers[d]);
    EXPECT_EQ(dumps[d].keys.at("Form1.edtsuji.Text"), expected[d].second);
    for (int n = 2; n <= 63; ++n) {
      EXPECT_EQ(dumps[d].keys.at("Form1.Panel" + std::to_string(n) + ".Color"), expected[d].first)
          << "dump " << d << " Panel" << n;
    }
  }
}

TEST(Title, BadIndexCountsAnErrorPerTickAndRecoloursNothing) {
  const auto result = RunExecutable({"-"}, "set Form1.edtsuji.Text x\nwait 1500\ndump\n");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err,
            "error: 'x' is not a valid integer value\n"
            "error: 'x' is not a valid integer value\n"
            "error: 'x' is not a valid integer value\n");
  const auto dumps = ParseDumps(result.out);
  ASSERT_EQ(dumps.size(), 1u);
  EXPECT_EQ(dumps[0].keys.at("app.errors"), "3");
  EXPECT_EQ(dumps[0].keys.at("Form1.edtsuji.Text"), "x");
  for (int n = 2; n <= 63; ++n) {
    EXPECT_EQ(dumps[0].keys.at("Form1.Panel" + std::to_string(n) + ".Color"), "clRed") << n;
  }
}

// A handler's error shows the text StrToInt failed on as the checker shows script text:
// escaped where it would not show or would move the terminal, and cut after 40 characters.
TEST(HandlerErrors, ShowTheFailedTextEscapedAndCut) {
  const auto result = ReplayGame("set Form1.edtsuji.Text \x1B]0;owned\x07\u202E" +
                                 std::string(40, '9') + "\nwait 500\ndump\n");
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err, "error: '\\x1B]0;owned\\x07\\u{202E}" + std::string(29, '9') +
                            "…' is not a valid integer value\n");
}

// A tick that fails every time writes 1 000 error lines and one line more; app.errors counts
// on.
TEST(HandlerErrors, AtMostAThousandAreWrittenAndAllAreCounted) {
  const auto result = ReplayGame("set Form1.edtsuji.Text x\nwait 600000\ndump\n");
  EXPECT_EQ(result.status, 0);
  std::string expected;
  for (int i = 0; i < 1000; ++i) {
    expected += "error: 'x' is not a valid integer value\n";
  }
  expected += "error: further errors are counted in app.errors, not written\n";
  EXPECT_EQ(result.err, expected);
  const auto dumps = ParseDumps(result.out);
  ASSERT_EQ(dumps.size(), 1u);
  EXPECT_EQ(dumps[0].keys.at("app.errors"), "1200");
}

TEST(Navigation, WindowsOpenCloseAndComeToTheFront) {
  const auto result = RunExecutable({ScriptPath("navigation.txt")});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.err,
            "ignored: 8: frmMain is not shown\n"
            "ignored: 13: frmkiroku is not shown\n");
  const auto dumps = ParseDumps(result.out);
  ASSERT_EQ(dumps.size(), 4u) << "the lines after close Form1 must not run";
  // After the title's button: the race window in front of the title.
  EXPECT_EQ(dumps[0].keys.at("frmMain.Visible"), "true");
  EXPECT_EQ(dumps[0].keys.at("app.front"), "frmMain");
  // The race window's close box hides it; the title is in front again.
  EXPECT_EQ(dumps[1].keys.at("frmMain.Visible"), "false");
  EXPECT_EQ(dumps[1].keys.at("app.front"), "Form1");
  // The ignored click changed nothing.
  EXPECT_EQ(dumps[2].lines, dumps[1].lines);
  // Shown again by the title's button, the second click only bringing it to the front.
  EXPECT_EQ(dumps[3].keys.at("frmMain.Visible"), "true");
  EXPECT_EQ(dumps[3].keys.at("app.front"), "frmMain");
  EXPECT_EQ(dumps[3].keys.at("frmMain.btnstart.Caption"), "スタート");
}

// One run of the game to its end: the "終了！" box reads commands while the title keeps
// ticking, and the record window opens after `ok`.
TEST(GameRun, EndOfRunBoxAndRecordWindow) {
  const auto result =
      RunExecutable({"--start", "2024-07-04T12:00:00", ScriptPath("first_run.txt")});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err,
            "ignored: 6: a message box is open\n"
            "ignored: 7: a message box is open\n");
  const auto dumps = ParseDumps(result.out);
  ASSERT_EQ(dumps.size(), 3u);
  const auto& inBox = dumps[0].keys;
  EXPECT_EQ(inBox.at("app.modal"), "終了！");
  EXPECT_EQ(inBox.at("frmkiroku.Visible"), "false");
  EXPECT_EQ(inBox.at("frmkiroku.lblhiduke.Caption"), "07/04");
  const auto& after = dumps[1].keys;
  EXPECT_EQ(after.at("app.modal"), "");
  EXPECT_EQ(after.at("frmkiroku.Visible"), "true");
  EXPECT_EQ(after.at("app.front"), "frmkiroku");
  // The box's wait of 1000 ms went on ticking the title, two ticks a second.
  EXPECT_EQ(std::stoi(dumps[1].header.substr(6)) - std::stoi(dumps[0].header.substr(6)), 1000);
  EXPECT_EQ((std::stoi(inBox.at("Form1.edtsuji.Text")) + 2 - 1) % 7 + 1,
            std::stoi(after.at("Form1.edtsuji.Text")));
  // A click on the race window behind the record window brings it to the front.
  EXPECT_EQ(dumps[2].keys.at("app.front"), "frmMain");
  EXPECT_EQ(dumps[2].keys.at("frmkiroku.Visible"), "true");
}

// The record window's date is right for any start the tool takes, also far outside the
// years a nanosecond clock holds, and after waits have carried the clock there.
TEST(GameRun, RecordWindowDateOverTheWholeRange) {
  struct {
    std::string start;
    std::string wait;  // before the run
    const char* date;
  } const cases[] = {
      {"0001-01-01T00:00:00", "", "01/01"}, {"1677-09-20T12:00:00", "", "09/20"},
      {"2262-04-11T23:59:00", "", "04/11"}, {"2262-04-11T00:00:00", "wait 172800000\n", "04/13"},
      {"9999-12-31T23:00:00", "", "12/31"},
  };
  for (const auto& c : cases) {
    const auto result =
        RunExecutable({"--start", c.start, "-"}, c.wait +
                                                     "click Form1.Button1\nclick frmMain.btnstart\n"
                                                     "wait 5000\ndump\n");
    ASSERT_EQ(result.status, 0) << c.start << result.err;
    const auto dumps = ParseDumps(result.out);
    ASSERT_EQ(dumps.size(), 1u) << c.start;
    EXPECT_EQ(dumps[0].keys.at("frmkiroku.lblhiduke.Caption"), c.date) << c.start;
  }
}

// Staging a new end of run inside each "終了！" box opens boxes inside boxes; a few thousand
// deep overflowed the stack. The 65th ends the tool with 1, what ran before stays printed.
TEST(GameRun, EndOfRunBoxesInsideBoxesStopAtTheSixtyFifth) {
  std::string script = "click Form1.Button1\nclick frmMain.btnstart\nwait 500\ndump\n";
  for (int i = 0; i < 3000; ++i) {
    script += "set frmMain.edtteki.Text 9\nset frmMain.Tbatu.Enabled true\nwait 500\n";
  }
  const auto result = RunExecutable({"--start", "2024-07-04T12:00:00", "-"}, script);
  EXPECT_EQ(result.status, 1);
  EXPECT_EQ(result.err,
            "199: a message box would open inside 64 others, the most the tool keeps open\n");
  EXPECT_EQ(ParseDumps(result.out).size(), 1u);
}

TEST(Determinism, SameScriptGivesTheSameOutput) {
  const std::vector<std::string> args{"--start", "2024-12-31T23:59:58", ScriptPath("long_run.txt")};
  const auto first = RunExecutable(args);
  const auto second = RunExecutable(args);
  ASSERT_EQ(first.status, 0) << first.err;
  EXPECT_GT(ParseDumps(first.out).size(), 3u);
  EXPECT_EQ(first.status, second.status);
  EXPECT_EQ(first.out, second.out);
  EXPECT_EQ(first.err, second.err);
}

}  // namespace
