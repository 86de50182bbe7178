// The checker: every script is read in full, and a bad line stops it before anything runs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support.h"
#include "tools/replay/script.h"

namespace {

using replay_test::ReplayGame;
using veltora::replay::CommandKind;
using veltora::replay::FirstNonUtf8Line;
using veltora::replay::ParseScript;

// One script line and the exact stderr text it must give. The line is a std::string because some
// cases hold NUL bytes, which a plain C string would end at. It carries no newline, since the test
// adds one.
struct BadLine {
  std::string line;
  std::string message;  // what stderr must hold, "LINE: reason" with the line at 2
};

// GoogleTest calls this to show a parameter in its output. PrintToString escapes control bytes, so
// a case holding an escape sequence or a NUL stays readable there.
void PrintTo(const BadLine& c, std::ostream* os) {
  *os << testing::PrintToString(c.line);
}

// Each BadLine becomes a test of its own with a separate run, so one case that fails doesn't hide
// the results of the others.
class RejectedLine : public testing::TestWithParam<BadLine> {};

// Shared by the two cases with a wrong number of fields, none and four. Between one and three
// fields the messages are about the values instead.
const std::string kHoldFields = "hold takes MS, MS and LATE, or MS, LATE and THEN, in milliseconds";

// The bad line sits between two dumps: neither may print, and the status is 2.
TEST_P(RejectedLine, StopsTheScriptBeforeAnythingRuns) {
  // The newline added here matters to the cases that end in a carriage return: one "\r" before it
  // belongs to the line ending and is dropped. So "wait 500\r\r" leaves '500\r' as the value, and
  // 65536 x's followed by one "\r" still count as 65536 bytes.
  const auto result = ReplayGame("dump\n" + GetParam().line + "\ndump\n");
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, "");
  // The whole of stderr is compared, so a second message for the same line, or one for either dump
  // around it, would fail the case too.
  EXPECT_EQ(result.err, GetParam().message + "\n");
}

// The length limit counts bytes after one trailing "\r" is gone: 65534 x's and a three-byte
// character make 65537, one too many. The cut of an echoed value counts characters instead: 38 x's
// and three wide characters are 41, so the first 40 are shown and an ellipsis follows. Names of
// commands, windows and colours are matched by case. A control is looked up before its class is
// checked, so Button9 is reported as absent but Panel2 as a TPanel. Most cases stand next to an
// accepted form in AcceptsEveryFormTheLanguageAllows, so a change to the grammar usually touches
// both lists.
INSTANTIATE_TEST_SUITE_P(
    Checker, RejectedLine,
    testing::Values(
        BadLine{"jump 5", "2: unknown command 'jump'"},
        BadLine{"Wait 5", "2: unknown command 'Wait'"},
        BadLine{"wait\t5", "2: unknown command 'wait\\t5'"},
        // What a message echoes is escaped where it would not show, and cut when long.
        BadLine{"wait 500\r\r", "2: '500\\r' is not a number of milliseconds (1 to 15 digits)"},
        BadLine{std::string("wa\0it 5", 7), "2: unknown command 'wa\\x00it'"},
        BadLine{"\xEF\xBB\xBFwait 5", "2: unknown command '\\u{FEFF}wait'"},
        BadLine{"wait \x1B[2J", "2: '\\x1B[2J' is not a number of milliseconds (1 to 15 digits)"},
        BadLine{"close C:\\games", "2: unknown window 'C:\\\\games'"},
        BadLine{"\xC2\x85"
                "dump",
                "2: unknown command '\\u{0085}dump'"},
        BadLine{std::string(65536, 'x'), "2: unknown command '" + std::string(40, 'x') + "…'"},
        BadLine{std::string(65536, 'x') + "\r",
                "2: unknown command '" + std::string(40, 'x') + "…'"},
        // Longer lines are bad whatever they hold, also where the limit cuts a character.
        BadLine{std::string(65537, 'x'), "2: the line is longer than 65536 bytes"},
        BadLine{std::string(65536, 'x') + "\r\r", "2: the line is longer than 65536 bytes"},
        BadLine{std::string(65534, 'x') + "終", "2: the line is longer than 65536 bytes"},
        BadLine{std::string(10'000'000, '\0'), "2: the line is longer than 65536 bytes"},
        // Bidirectional controls would reorder what the terminal shows after them.
        BadLine{"click Form1.\u202Eevil", "2: Form1 has no control '\\u{202E}evil'"},
        BadLine{"close \u2066\u2067\u2068\u2069\u061C\u200E\u200F\u202A\u202B\u202C\u202D",
                "2: unknown window '\\u{2066}\\u{2067}\\u{2068}\\u{2069}\\u{061C}\\u{200E}"
                "\\u{200F}\\u{202A}\\u{202B}\\u{202C}\\u{202D}'"},
        // Their neighbours are plain characters.
        BadLine{"close \u2010\u2029x\u202F\u2065\u2070",
                "2: unknown window '\u2010\u2029x\u202F\u2065\u2070'"},
        BadLine{"set Form1.Panel2.Visible " + std::string(38, 'x') + "終了！",
                "2: '" + std::string(38, 'x') +
                    "終了…' does not fit Form1.Panel2.Visible: "
                    "true or false"},
        BadLine{"wait", "2: wait takes one number of milliseconds"},
        BadLine{"wait 5 5", "2: wait takes one number of milliseconds"},
        BadLine{"wait -1", "2: '-1' is not a number of milliseconds (1 to 15 digits)"},
        BadLine{"wait +1", "2: '+1' is not a number of milliseconds (1 to 15 digits)"},
        BadLine{"wait 1.5", "2: '1.5' is not a number of milliseconds (1 to 15 digits)"},
        BadLine{"wait 1234567890123456",
                "2: '1234567890123456' is not a number of milliseconds (1 to 15 digits)"},
        BadLine{"hold", "2: " + kHoldFields},
        BadLine{"hold 0", "2: hold takes at least 1 millisecond"},
        BadLine{"hold 0 5", "2: hold takes at least 1 millisecond"},
        BadLine{"hold 1 2 3 4", "2: " + kHoldFields},
        BadLine{"hold -5", "2: '-5' is not a number of milliseconds (1 to 15 digits)"},
        BadLine{"hold 5 -5", "2: '-5' is not a number of milliseconds (1 to 15 digits)"},
        BadLine{"hold 5 1234567890123456",
                "2: '1234567890123456' is not a number of milliseconds (1 to 15 digits)"},
        // With the wait after it: a span of 0 is taken there, but it must hold something.
        BadLine{"hold 0 0 5", "2: hold takes at least 1 millisecond"},
        BadLine{"hold 0 0 0", "2: hold takes at least 1 millisecond"},
        BadLine{"hold 5 5 -5", "2: '-5' is not a number of milliseconds (1 to 15 digits)"},
        BadLine{"hold 5 5 5.0", "2: '5.0' is not a number of milliseconds (1 to 15 digits)"},
        BadLine{"hold 5 5 1234567890123456",
                "2: '1234567890123456' is not a number of milliseconds (1 to 15 digits)"},
        BadLine{"raise", "2: raise takes one FORM"},
        BadLine{"raise Form1 frmMain", "2: raise takes one FORM"},
        BadLine{"raise Form1.Button1", "2: unknown window 'Form1.Button1'"},
        BadLine{"dump x", "2: dump takes nothing after it"},
        BadLine{"ok ok", "2: ok takes nothing after it"},
        BadLine{"click", "2: click takes one FORM.BUTTON"},
        BadLine{"click Form1", "2: click takes one FORM.BUTTON"},
        BadLine{"click Form1.", "2: click takes one FORM.BUTTON"},
        BadLine{"click Form1.Button1 frmMain.btnstart", "2: click takes one FORM.BUTTON"},
        BadLine{"click Form2.Button1", "2: unknown window 'Form2'"},
        BadLine{"click Form1.Button9", "2: Form1 has no control 'Button9'"},
        BadLine{"click frmMain.Form1", "2: frmMain has no control 'Form1'"},
        BadLine{"click Form1.Panel2", "2: Form1.Panel2 is a TPanel, not a TButton"},
        BadLine{"click frmMain.Tbatu", "2: frmMain.Tbatu is a TTimer, not a TButton"},
        BadLine{"close", "2: close takes one FORM"},
        BadLine{"close Form1 frmMain", "2: close takes one FORM"},
        BadLine{"close form1", "2: unknown window 'form1'"},
        BadLine{"set Form1", "2: set takes FORM.CONTROL.PROP and a value"},
        BadLine{"set Form1.Panel2", "2: set takes FORM.CONTROL.PROP and a value"},
        BadLine{"set Form1..Color clRed", "2: set takes FORM.CONTROL.PROP and a value"},
        BadLine{"set Form1.Panel2.Colour clRed",
                "2: Form1.Panel2 (TPanel) has no property 'Colour'"},
        // Published, but not one of the dump's keys for the class.
        BadLine{"set Form1.Panel2.Left 5", "2: Form1.Panel2 (TPanel) has no property 'Left'"},
        BadLine{"set Form1.Label1.Color clRed", "2: Form1.Label1 (TLabel) has no property 'Color'"},
        BadLine{"set Form1.edtsuji.Caption 1",
                "2: Form1.edtsuji (TEdit) has no property 'Caption'"},
        BadLine{"set Form1.Timer1.Visible true",
                "2: Form1.Timer1 (TTimer) has no property 'Visible'"},
        BadLine{"set Form1.Panel2.Visible yes",
                "2: 'yes' does not fit Form1.Panel2.Visible: true or false"},
        BadLine{"set Form1.Panel2.Visible True",
                "2: 'True' does not fit Form1.Panel2.Visible: true or false"},
        // The value is what follows the one space after the key.
        BadLine{"set Form1.Panel2.Visible  true",
                "2: ' true' does not fit Form1.Panel2.Visible: true or false"},
        BadLine{"set Form1.Panel2.Visible",
                "2: '' does not fit Form1.Panel2.Visible: true or false"},
        BadLine{"set frmMain.Tbatu.Enabled 1",
                "2: '1' does not fit frmMain.Tbatu.Enabled: true or false"},
        BadLine{"set Form1.Panel2.Color clPink",
                "2: 'clPink' does not fit Form1.Panel2.Color: a colour name or $00 and six "
                "upper-case hexadecimal digits"},
        BadLine{"set Form1.Panel2.Color $00ff0000",
                "2: '$00ff0000' does not fit Form1.Panel2.Color: a colour name or $00 and six "
                "upper-case hexadecimal digits"},
        BadLine{"set Form1.Button1.Font.Color $01000000",
                "2: '$01000000' does not fit Form1.Button1.Font.Color: a colour name or $00 and "
                "six upper-case hexadecimal digits"},
        BadLine{"set Form1.Label1.Font.Size 2147483648",
                "2: '2147483648' does not fit Form1.Label1.Font.Size: a whole number in the "
                "signed 32-bit range"},
        BadLine{"set Form1.Label1.Font.Size +3",
                "2: '+3' does not fit Form1.Label1.Font.Size: a whole number in the signed "
                "32-bit range"},
        BadLine{"set Form1.Timer1.Interval -1",
                "2: '-1' does not fit Form1.Timer1.Interval: a whole number from 0 to "
                "4294967295"},
        BadLine{"set Form1.Timer1.Interval 4294967296",
                "2: '4294967296' does not fit Form1.Timer1.Interval: a whole number from 0 to "
                "4294967295"}));

// Lines the checker must take, each beside a bad line whose number shows how lines count.
TEST(Checker, AcceptsEveryFormTheLanguageAllows) {
  // These are 25 lines, and blank and comment lines count among them. A `#` starts a comment only
  // as the first thing on a line after blanks; in a value it is plain text. For `hold`, the
  // one-field and two-field forms need MS of at least 1, but with three fields MS may be 0 as long
  // as LATE is not: "0 1 0" passes here, while "0 0 5" is among the rejected lines. Adding or
  // removing a line here shifts the number expected below.
  const std::string good =
      "\n"
      "   \t \n"
      "# a comment\n"
      " \t# an indented comment\n"
      "\t  wait 5\n"
      "wait 000000000000001\n"
      "wait 5   \n"
      "click   Form1.Button1\n"
      "dump\r\n"
      "set Form1.Label1.Caption\n"
      "set Form1.Label1.Caption \n"
      "set Form1.Label1.Caption  two  spaces \n"
      "set Form1.Label1.Caption # not a comment\n"
      "set Form1.Panel2.Color $000000FF\n"
      "set Form1.Panel2.Font.Color clMoneyGreen\n"
      "set Form1.Label1.Font.Size -2147483648\n"
      "set Form1.Label1.Font.Size 2147483647\n"
      "set Form1.Timer1.Interval 4294967295\n"
      "set    frmMain.Tbatu.Enabled false\n"
      "close frmkiroku\n"
      "hold 000000000000001\n"
      "hold 1 0\n"
      "hold 0 1 0\n"
      "hold  1  0  000000000000000\n"
      "raise  frmkiroku\n";
  // The bad line at the end serves two ends: its number, 25 + 1 = 26, shows that every line before
  // it was counted once, and its presence keeps the accepted commands from running. A single
  // message on stderr then means that the 25 lines all passed.
  const auto result = ReplayGame(good + "wait x\n");
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.err, "26: 'x' is not a number of milliseconds (1 to 15 digits)\n");
  EXPECT_EQ(result.out, "");
}

TEST(Checker, ReportsEveryBadLineInOrderWithItsNumber) {
  const auto result = ReplayGame(
      "# CRLF lines count once each\r\n"
      "\r\n"
      "set Form1.Panel9.Color clNone\r\n"
      "dump\r\n"
      "bogus\r\n"
      "wait 10\r\n"
      "click Form1.Label1");
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err,
            "3: 'clNone' does not fit Form1.Panel9.Color: a colour name or $00 and six "
            "upper-case hexadecimal digits\n"
            "5: unknown command 'bogus'\n"
            "7: Form1.Label1 is a TLabel, not a TButton\n");
}

// ParseScript works on the text alone, without any windows, so this looks at the split before
// names are resolved.
TEST(Checker, SplitsSetIntoKeyAndTheRestOfTheLine) {
  const auto script = ParseScript(
      "set Form1.Label1.Font.Size 12\n"
      "set  Form1.Label1.Caption a  b \r\n"
      "set Form1.Label1.Caption\n");
  // An ASSERT, because the checks below index the commands and would read past the end if one were
  // absent.
  ASSERT_TRUE(script.problems.empty());
  ASSERT_EQ(script.commands.size(), 3u);
  EXPECT_EQ(script.commands[0].form, "Form1");
  EXPECT_EQ(script.commands[0].control, "Label1");
  // Only the first two dots separate parts; the property keeps its own dot.
  EXPECT_EQ(script.commands[0].property, "Font.Size");
  EXPECT_EQ(script.commands[0].value, "12");
  // The extra space before the key is skipped, but after the key just one space is taken off. The
  // inner and trailing blanks belong to the value, while the "\r" goes with the line ending.
  EXPECT_EQ(script.commands[1].value, "a  b ");
  // A key with nothing after it gives an empty value, not a problem. Whether empty fits is decided
  // later by the property's type: a Caption takes it, Visible refuses it.
  EXPECT_EQ(script.commands[2].value, "");
  EXPECT_EQ(script.commands[2].line, 3);
}

// Covers the largest value that 15 digits can write, zero, and a leading zero, which doesn't make
// the number octal: 0500 is 500. The last line has no newline and is still read.
TEST(Checker, ReadsTheMillisecondsOfWait) {
  const auto script = ParseScript("wait 999999999999999\nwait 0\nwait 0500");
  ASSERT_TRUE(script.problems.empty());
  ASSERT_EQ(script.commands.size(), 3u);
  EXPECT_EQ(script.commands[0].kind, CommandKind::Wait);
  // Fifteen nines are far beyond 2^32, so the field has to be wider than 32 bits or this value
  // would come back changed.
  EXPECT_EQ(script.commands[0].ms, 999999999999999);
  EXPECT_EQ(script.commands[1].ms, 0);
  EXPECT_EQ(script.commands[2].ms, 500);
}

// Whether `text` is a value of a property of type T in the dump's notation.
template <class T>
bool Fits(std::string_view text) {
  // FromScript gives an empty optional for text it refuses. Wrapping it as a plain function gives
  // every T the same signature, which lets one table hold cases for different types.
  return vcl::PropertyTraits<T>::FromScript(text).has_value();
}

// One row of the table below. `type` is there for the failure message, since a function pointer
// can't tell which T it was made from.
struct ValueCase {
  bool (*fits)(std::string_view);
  const char* type;
  std::string text;
  bool expected;
};

TEST(Checker, ValuesFitTheirPropertyAsTheDumpWritesThem) {
  // The rows sit on both sides of each limit. The signed type takes "-0" and leading zeros, while
  // the unsigned one refuses any minus sign, even on zero. A colour is either a known name in its
  // exact case or `$00` with exactly six upper-case digits, so one digit fewer or more is refused,
  // as is any other leading byte. Text that overflows is refused rather than wrapped or clamped.
  const std::vector<ValueCase> cases{
      {Fits<bool>, "bool", "true", true},
      {Fits<bool>, "bool", "false", true},
      {Fits<bool>, "bool", "FALSE", false},
      {Fits<bool>, "bool", "", false},
      {Fits<int>, "int", "0", true},
      {Fits<int>, "int", "-0", true},
      {Fits<int>, "int", "007", true},
      {Fits<int>, "int", "-2147483648", true},
      {Fits<int>, "int", "-2147483649", false},
      {Fits<int>, "int", "2147483647", true},
      {Fits<int>, "int", "99999999999999999999", false},
      {Fits<int>, "int", "-", false},
      {Fits<int>, "int", "1e3", false},
      {Fits<int>, "int", " 1", false},
      {Fits<std::uint32_t>, "uint32", "0", true},
      {Fits<std::uint32_t>, "uint32", "4294967295", true},
      {Fits<std::uint32_t>, "uint32", "4294967296", false},
      {Fits<std::uint32_t>, "uint32", "-0", false},
      {Fits<vcl::TColor>, "TColor", "clBtnFace", true},
      {Fits<vcl::TColor>, "TColor", "clHighlight", true},
      {Fits<vcl::TColor>, "TColor", "clred", false},
      {Fits<vcl::TColor>, "TColor", "$00A0B0C0", true},
      {Fits<vcl::TColor>, "TColor", "$00A0B0C", false},
      {Fits<vcl::TColor>, "TColor", "$00A0B0C0F", false},
      {Fits<vcl::TColor>, "TColor", "$00a0b0c0", false},
      {Fits<vcl::TColor>, "TColor", "$FF000001", false},
      {Fits<vcl::TColor>, "TColor", "00A0B0C0", false},
      {Fits<std::string>, "string", "", true},
      {Fits<std::string>, "string", " spaced  text ", true},
      {Fits<std::string>, "string", "終了！", true},
  };
  for (const ValueCase& c : cases) {
    EXPECT_EQ(c.fits(c.text), c.expected) << "type " << c.type << " text '" << c.text << "'";
  }
  // The table shows only that text is accepted; these three check what it turns into. The lowest
  // int is written as a subtraction because 2147483648 alone doesn't fit an int.
  EXPECT_EQ(*vcl::PropertyTraits<int>::FromScript("-2147483648"), -2147483647 - 1);
  // The digits are read as one hexadecimal number, with no swapping of its bytes.
  EXPECT_EQ(*vcl::PropertyTraits<vcl::TColor>::FromScript("$00A0B0C0"), 0xA0B0C0u);
  EXPECT_EQ(*vcl::PropertyTraits<vcl::TColor>::FromScript("clBtnFace"), vcl::clBtnFace);
}

// A line too long is the last one read: the bad lines before it are reported, none after.
TEST(Checker, StopsReadingAtALineTooLong) {
  const auto result = ReplayGame("jump\ndump\n" + std::string(70'000, 'x') + "\n\xff\njump\n");
  EXPECT_EQ(result.status, 2);
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "1: unknown command 'jump'\n3: the line is longer than 65536 bytes\n");
}

// Line numbers go on past the 32-bit count.
TEST(Checker, CountsLinesPastTwoToTheThirtyFirst) {
  constexpr veltora::replay::LineNumber kBefore = 2'147'483'646;  // 2^31 - 2
  // The argument is the number of lines already counted, so the first AddLine is line kBefore + 1
  // = 2147483647, the highest signed 32-bit number. The lines after it would turn negative in such
  // a counter. Starting here avoids feeding two thousand million lines.
  veltora::replay::ScriptParser parser(kBefore);
  parser.AddLine("dump");
  parser.AddLine("");
  parser.AddLine("jump");
  parser.AddLine("dump");
  parser.AddLine(std::string(70'000, 'x'));
  const veltora::replay::Script script = parser.Finish();
  // The blank line uses up number 2147483648 but makes no step, and the two bad lines make
  // problems instead. That leaves the two dumps.
  ASSERT_EQ(script.steps.size(), 2u);
  EXPECT_EQ(script.LineOf(0), kBefore + 1);
  // The second dump is the fourth line added: 2147483646 + 4.
  EXPECT_EQ(script.LineOf(1), 2'147'483'650);
  ASSERT_EQ(script.problems.size(), 2u);
  EXPECT_EQ(script.problems[0].line, 2'147'483'649);
  EXPECT_EQ(script.problems[1].line, 2'147'483'651);
}

// Steps keep the low half of their line: the line numbers come back whole across each
// multiple of 2^32, also past several of them between two steps, and after the checker has
// taken out the steps it cannot run.
TEST(Checker, StepsKeepTheirWholeLineNumbers) {
  constexpr veltora::replay::LineNumber k32 = veltora::replay::LineNumber{1} << 32;
  // The low halves are 1, 2^32 - 1, 0, 5, 7, 8 and 0. From k32 + 5 to 3 * k32 + 7 the low half
  // rises from 5 to 7 although two multiples of 2^32 lie between, so a drop in the low half is not
  // enough to notice a crossing. The last pair does drop, from 8 to 0, but passes two multiples
  // rather than one.
  const std::vector<veltora::replay::LineNumber> lines{1,           k32 - 1,     k32,    k32 + 5,
                                                       3 * k32 + 7, 3 * k32 + 8, 5 * k32};
  veltora::replay::Script script;
  // Command 0 keeps its default kind, which needs no window to resolve: the only problem expected
  // below comes from command 1.
  script.commands.resize(2);
  script.commands[1].kind = CommandKind::Close;
  script.commands[1].form = "Form9";
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // A step names its command by index, so six steps share command 0 and just step 3 uses the
    // `close`. Lines are added in rising order.
    script.AddStep(i == 3 ? 1 : 0, lines[i]);
  }
  // Checked once before any step is removed, so that a failure here points at AddStep and LineOf
  // rather than at the removal.
  for (std::size_t i = 0; i < lines.size(); ++i) {
    EXPECT_EQ(script.LineOf(i), lines[i]) << i;
  }
  // No windows: the `close` of step 3 names an unknown one.
  veltora::replay::ResolveScript(script, {});
  // The problem carries the whole line number, not the low half that the step kept, which would
  // read as 5.
  ASSERT_EQ(script.problems.size(), 1u);
  EXPECT_EQ(script.problems[0].line, k32 + 5);
  // The expected list loses the same entry as the script. With it gone, the neighbours are k32 and
  // 3 * k32 + 7, so the step after the gap must still find its upper half without the removed one.
  std::vector<veltora::replay::LineNumber> kept = lines;
  kept.erase(kept.begin() + 3);
  ASSERT_EQ(script.steps.size(), kept.size());
  for (std::size_t i = 0; i < kept.size(); ++i) {
    EXPECT_EQ(script.LineOf(i), kept[i]) << i;
  }
}

TEST(Checker, FindsTheFirstLineThatIsNotUtf8) {
  const std::vector<std::pair<std::string, std::optional<veltora::replay::LineNumber>>> cases{
      {"", std::nullopt},
      {"set Form1.Label1.Caption 終了！\n# ★ ● × 𝄞\n", std::nullopt},
      {"dump\n\xff\n", 2},
      {"dump\n\x80", 2},                              // a continuation byte alone
      {"\xc3", 1},                                    // cut short at the end
      {"\xc3(", 1},                                   // a lead byte without its continuation
      {"\xc0\xaf", 1},                                // overlong "/"
      {"\xe0\x80\xaf", 1},                            // overlong, three bytes
      {"\n\n\xed\xa0\x80", 3},                        // a UTF-16 surrogate
      {"ok\n\xf4\x90\x80\x80", 2},                    // past U+10FFFF
      {"\xf0\x9f\x98\x80\n\xf8\x88\x80\x80\x80", 2},  // a five-byte form
  };
  for (const auto& [text, line] : cases) {
    // The text is printed escaped, as many rows hold bytes that are not valid UTF-8 and would not
    // show as they are.
    EXPECT_EQ(FirstNonUtf8Line(text), line) << testing::PrintToString(text);
  }
}

}  // namespace
