// The dump: every key of every window, written in the dump's notation and sorted by bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "support.h"
#include "tools/replay/dump.h"

namespace {

using replay_test::ParseDumps;
using replay_test::ReplayGame;

// The single dump of the game at start-up, before any tick.
const replay_test::Dump& StartUpDump() {
  // Runs the replay at the first call and keeps the result for later calls, so the StartUpDump
  // tests share one run. The checks in here are EXPECT, since ASSERT returns without a value and
  // this lambda has to return a dump.
  static const replay_test::Dump dump = [] {
    const auto result = ReplayGame("dump\n");
    EXPECT_EQ(result.status, 0);
    EXPECT_EQ(result.err, "");
    const auto dumps = ParseDumps(result.out);
    EXPECT_EQ(dumps.size(), 1u);
    // With no dump at all, front() would be undefined, so an empty one stands in. Lookups with
    // keys.at then throw and fail the test that makes them.
    return dumps.empty() ? replay_test::Dump{} : dumps.front();
  }();
  return dump;
}

// Key("Form1.Panel", 2, "Color") gives "Form1.Panel2.Color"; the number is not padded.
std::string Key(const std::string& prefix, int n, const std::string& property) {
  return prefix + std::to_string(n) + "." + property;
}

TEST(StartUpDump, IsSortedByBytesWithOneLinePerKey) {
  const auto& dump = StartUpDump();
  EXPECT_EQ(dump.header, "--- t=0");
  // std::string compares chars as unsigned, so this is byte order for the UTF-8 captions too.
  // Equal neighbours count as sorted, so a repeated line has to be caught by the next check.
  EXPECT_TRUE(std::is_sorted(dump.lines.begin(), dump.lines.end()));
  EXPECT_EQ(dump.keys.size(), dump.lines.size()) << "a key printed twice";
  // Upper case before lower case: the title's lines, then app., then the other windows.
  ASSERT_FALSE(dump.lines.empty());
  // rfind with position 0 can match only at the start, which makes it a prefix test. "F" (0x46)
  // sorts before "a" and "f".
  EXPECT_EQ(dump.lines.front().rfind("Form1.", 0), 0u);
  // "frmMain." and "frmkiroku." first differ at "M" (0x4D) against "k" (0x6B), so the record
  // window comes last.
  EXPECT_EQ(dump.lines.back().rfind("frmkiroku.", 0), 0u);
}

// Each component shows exactly the keys of its class; each window the count of its layout.
TEST(StartUpDump, ListsEveryComponentWithTheKeysOfItsClass) {
  // Whole sets are compared, so a component with one key missing or one too many matches none of
  // them.
  const std::set<std::set<std::string>> classKeys{
      {"Caption", "Color", "Font.Color", "Font.Size", "Visible"},  // TPanel
      {"Caption", "Font.Color", "Font.Size", "Visible"},           // TLabel, TButton
      {"Text", "Visible"},                                         // TEdit
      {"Enabled", "Interval"},                                     // TTimer
  };
  std::map<std::string, std::set<std::string>> byComponent;
  std::map<std::string, int> perWindow;
  for (const auto& [key, value] : StartUpDump().keys) {
    // The first dot ends the window's name and the second the component's.
    // "Form1.Label1.Font.Color" counts for Form1 and adds "Font.Color" to "Form1.Label1"; the dot
    // inside the property is left alone. "Form1.Visible" and "app.front" have no second dot and
    // are only counted.
    const std::size_t first = key.find('.');
    ++perWindow[key.substr(0, first)];
    const std::size_t second = key.find('.', first + 1);
    if (second != std::string::npos) {
      byComponent[key.substr(0, second)].insert(key.substr(second + 1));
    }
  }
  // This shows that a component has one of the four sets, not which one. The sums below tie the
  // number of components to their classes.
  for (const auto& [component, keys] : byComponent) {
    EXPECT_TRUE(classKeys.count(keys)) << component << " shows an unexpected set of keys";
  }
  // Title: Panel1, 62 squares, Label1, Button1, edtsuji, Timer1, and Form1.Visible.
  EXPECT_EQ(perWindow["Form1"], 63 * 5 + 4 + 4 + 2 + 2 + 1);
  // Race: 94 panels, 2 labels, 3 buttons, 8 state edits, 6 timers, and frmMain.Visible.
  EXPECT_EQ(perWindow["frmMain"], 94 * 5 + 2 * 4 + 3 * 4 + 8 * 2 + 6 * 2 + 1);
  // Record: dodai, 5 labels, btnmodoru, and frmkiroku.Visible.
  EXPECT_EQ(perWindow["frmkiroku"], 5 + 5 * 4 + 4 + 1);
  // The three are app.errors, app.front and app.modal. Indexing a missing window yields 0, so it
  // would fail the comparison instead of throwing.
  EXPECT_EQ(perWindow["app"], 3);
}

TEST(StartUpDump, ShowsTheTitleAloneInFront) {
  const auto& keys = StartUpDump().keys;
  EXPECT_EQ(keys.at("app.errors"), "0");
  EXPECT_EQ(keys.at("app.front"), "Form1");
  // The key is present even with no box open; its value is then empty.
  EXPECT_EQ(keys.at("app.modal"), "");
  EXPECT_EQ(keys.at("Form1.Visible"), "true");
  EXPECT_EQ(keys.at("frmMain.Visible"), "false");
  EXPECT_EQ(keys.at("frmkiroku.Visible"), "false");
}

TEST(StartUpDump, HoldsTheTitleLayout) {
  const auto& keys = StartUpDump().keys;
  EXPECT_EQ(keys.at("Form1.edtsuji.Text"), "1");
  EXPECT_EQ(keys.at("Form1.edtsuji.Visible"), "false");
  EXPECT_EQ(keys.at("Form1.Timer1.Enabled"), "true");
  EXPECT_EQ(keys.at("Form1.Timer1.Interval"), "500");
  EXPECT_EQ(keys.at("Form1.Panel1.Color"), "clBlack");
  EXPECT_EQ(keys.at("Form1.Label1.Caption"), "VELTORA");
  EXPECT_EQ(keys.at("Form1.Label1.Font.Color"), "clLime");
  EXPECT_EQ(keys.at("Form1.Label1.Font.Size"), "36");
  EXPECT_EQ(keys.at("Form1.Button1.Caption"), "ゲームスタート");
  EXPECT_EQ(keys.at("Form1.Button1.Font.Size"), "16");
  // Panel1 is the black one checked above, so the 62 red squares are numbered 2 to 63.
  for (int n = 2; n <= 63; ++n) {
    EXPECT_EQ(keys.at(Key("Form1.Panel", n, "Color")), "clRed") << n;
    EXPECT_EQ(keys.at(Key("Form1.Panel", n, "Visible")), "true") << n;
    EXPECT_EQ(keys.at(Key("Form1.Panel", n, "Caption")), "") << n;
  }
}

TEST(StartUpDump, HoldsTheRaceLayout) {
  const auto& keys = StartUpDump().keys;
  const std::map<std::string, std::string> timers{{"Tmiti", "500"}, {"Thasi", "500"},
                                                  {"Tbatu", "500"}, {"Tsukoa", "100"},
                                                  {"Tmaru", "500"}, {"Tcolor", "300"}};
  // The race timers have their intervals from the start but stay off while the title is in front.
  for (const auto& [timer, interval] : timers) {
    EXPECT_EQ(keys.at("frmMain." + timer + ".Enabled"), "false") << timer;
    EXPECT_EQ(keys.at("frmMain." + timer + ".Interval"), interval) << timer;
  }
  EXPECT_EQ(keys.at("frmMain.lblmetru.Caption"), "0");
  EXPECT_EQ(keys.at("frmMain.btnstart.Caption"), "スタート");
  EXPECT_EQ(keys.at("frmMain.dodai.Color"), "clGray");
  EXPECT_EQ(keys.at("frmMain.dodai.Visible"), "true");
  EXPECT_EQ(keys.at("frmMain.point1.Visible"), "false");
  // The road: only its 26 edges show, in alternating colours down each side.
  int shown = 0;
  for (const auto& [key, value] : keys) {
    const bool roadPanel = key.rfind("frmMain.Prain", 0) == 0 ||
                           key.rfind("frmMain.hasi", 0) == 0 || key.rfind("frmMain.teki", 0) == 0 ||
                           key.rfind("frmMain.batu", 0) == 0 || key.rfind("frmMain.maru", 0) == 0 ||
                           key.rfind("frmMain.hosi", 0) == 0;
    // Each panel has several keys; taking just .Visible counts a panel once.
    if (roadPanel && key.ends_with(".Visible")) {
      const bool edge = key.rfind("frmMain.hasi", 0) == 0;
      EXPECT_EQ(value, edge ? "true" : "false") << key;
      shown += value == "true" ? 1 : 0;
    }
  }
  // The loop passes over panels that are absent from the dump, so the total is needed to prove
  // that all 26 edges were seen.
  EXPECT_EQ(shown, 26);
  // Edges 1 to 13 are one side and 14 to 26 the other, and the colour follows the row, not the
  // panel's number. Row 1 makes hasi1 and hasi14 both clMoneyGreen, although 14 is even; row 2
  // makes hasi2 and hasi15 clSkyBlue.
  for (int row = 1; row <= 13; ++row) {
    const std::string colour = row % 2 == 1 ? "clMoneyGreen" : "clSkyBlue";
    EXPECT_EQ(keys.at(Key("frmMain.hasi", row, "Color")), colour) << row;
    EXPECT_EQ(keys.at(Key("frmMain.hasi", row + 13, "Color")), colour) << row + 13;
  }
}

TEST(StartUpDump, HoldsTheRecordLayout) {
  std::vector<std::string> record;
  // Lines are taken in the order of the dump, so the comparison below checks order as well as
  // content.
  for (const std::string& line : StartUpDump().lines) {
    if (line.rfind("frmkiroku.", 0) == 0) {
      record.push_back(line);
    }
  }
  // These are the 30 lines counted for this window above. "Visible" leads because its capital
  // sorts before the lower-case component names. An empty caption still has its line, ending at
  // the equals sign.
  const std::vector<std::string> expected{
      "frmkiroku.Visible=false",
      "frmkiroku.btnmodoru.Caption=戻る",
      "frmkiroku.btnmodoru.Font.Color=clWindowText",
      "frmkiroku.btnmodoru.Font.Size=36",
      "frmkiroku.btnmodoru.Visible=true",
      "frmkiroku.dodai.Caption=",
      "frmkiroku.dodai.Color=clHighlight",
      "frmkiroku.dodai.Font.Color=clWindowText",
      "frmkiroku.dodai.Font.Size=8",
      "frmkiroku.dodai.Visible=true",
      "frmkiroku.lblbun.Caption=＜記録＞",
      "frmkiroku.lblbun.Font.Color=clWhite",
      "frmkiroku.lblbun.Font.Size=48",
      "frmkiroku.lblbun.Visible=true",
      "frmkiroku.lblhiduke.Caption=lblhiduke",
      "frmkiroku.lblhiduke.Font.Color=clWindowText",
      "frmkiroku.lblhiduke.Font.Size=28",
      "frmkiroku.lblhiduke.Visible=true",
      "frmkiroku.lblkiroku.Caption=",
      "frmkiroku.lblkiroku.Font.Color=clRed",
      "frmkiroku.lblkiroku.Font.Size=72",
      "frmkiroku.lblkiroku.Visible=true",
      "frmkiroku.lblsanketa.Caption=",
      "frmkiroku.lblsanketa.Font.Color=clYellow",
      "frmkiroku.lblsanketa.Font.Size=72",
      "frmkiroku.lblsanketa.Visible=true",
      "frmkiroku.lblyonketa.Caption=",
      "frmkiroku.lblyonketa.Font.Color=clRed",
      "frmkiroku.lblyonketa.Font.Size=72",
      "frmkiroku.lblyonketa.Visible=true",
  };
  EXPECT_EQ(record, expected);
}

TEST(DumpNotation, WritesEachKindOfValue) {
  using vcl::PropertyTraits;
  // The lowest int is written as a subtraction because 2147483648 does not fit an int. A colour
  // without a name is written as $00BBGGRR, blue first: RGB(0x56, 0x34, 0x12) gives $00123456, and
  // 0x0A keeps its leading zero. Text keeps its outer spaces.
  const std::vector<std::pair<std::string, std::string>> cases{
      {PropertyTraits<bool>::ToDump(true), "true"},
      {PropertyTraits<bool>::ToDump(false), "false"},
      {PropertyTraits<int>::ToDump(-2147483647 - 1), "-2147483648"},
      {PropertyTraits<int>::ToDump(0), "0"},
      {PropertyTraits<std::uint32_t>::ToDump(4294967295u), "4294967295"},
      {PropertyTraits<vcl::TColor>::ToDump(vcl::RGB(0xFF, 0, 0)), "clRed"},
      {PropertyTraits<vcl::TColor>::ToDump(vcl::RGB(0xC0, 0xDC, 0xC0)), "clMoneyGreen"},
      {PropertyTraits<vcl::TColor>::ToDump(vcl::clBtnFace), "clBtnFace"},
      {PropertyTraits<vcl::TColor>::ToDump(vcl::RGB(0x56, 0x34, 0x12)), "$00123456"},
      {PropertyTraits<vcl::TColor>::ToDump(vcl::RGB(0x0A, 0x0B, 0x0C)), "$000C0B0A"},
      {PropertyTraits<std::string>::ToDump(" 終了！ a=b "), " 終了！ a=b "},
  };
  for (const auto& [written, expected] : cases) {
    EXPECT_EQ(written, expected);
  }
}

// A value written by `set` reads back in the dump's notation: a colour by its name when it
// has one, a text untouched.
TEST(DumpNotation, ReadsBackWhatSetWrote) {
  // One space ends the key and the rest of the line is the value, so the second space before a=b
  // and the two after it belong to the caption. With nothing after the key, the caption becomes
  // empty.
  const auto result = ReplayGame(
      "set Form1.Panel2.Color $000000FF\n"
      "set Form1.Panel3.Color $00123456\n"
      "set Form1.Label1.Font.Size -12\n"
      "set Form1.Label1.Caption  a=b  \n"
      "set Form1.Button1.Caption\n"
      "set Form1.Button1.Font.Color clHighlight\n"
      "set frmMain.Tcolor.Interval 4294967295\n"
      "dump\n");
  ASSERT_EQ(result.status, 0) << result.err;
  const auto dumps = ParseDumps(result.out);
  // Has to stop the test on failure, since dumps[0] is read next.
  ASSERT_EQ(dumps.size(), 1u);
  const auto& keys = dumps[0].keys;
  // $000000FF has only the low byte set, which is red, so it comes back by name.
  EXPECT_EQ(keys.at("Form1.Panel2.Color"), "clRed");
  EXPECT_EQ(keys.at("Form1.Panel3.Color"), "$00123456");
  EXPECT_EQ(keys.at("Form1.Label1.Font.Size"), "-12");
  EXPECT_EQ(keys.at("Form1.Label1.Caption"), " a=b  ");
  EXPECT_EQ(keys.at("Form1.Button1.Caption"), "");
  EXPECT_EQ(keys.at("Form1.Button1.Font.Color"), "clHighlight");
  // 4294967295 is 2^32 - 1, past the range of a signed int, so an interval has to stay unsigned on
  // the way in and out.
  EXPECT_EQ(keys.at("frmMain.Tcolor.Interval"), "4294967295");
  EXPECT_TRUE(std::is_sorted(dumps[0].lines.begin(), dumps[0].lines.end()));
}

}  // namespace
