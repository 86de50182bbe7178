// What the board takes before anything is replayed: names, and recorded games reduced to the
// canonical form that keys an entry.
#include "tools/board/submission.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

namespace veltora::board {
namespace {

constexpr char kHeader[] = "game 1.0.0.0 2026-12-26T14:03:07.250+09:00\n";

std::string Refused(std::string_view text) {
  const auto checked = CheckRecordedGame(text);
  const auto* refusal = std::get_if<Refusal>(&checked);
  return refusal != nullptr ? refusal->reason : std::string();
}

std::string KeyOf(std::string_view text) {
  const auto checked = CheckRecordedGame(text);
  const auto* game = std::get_if<CheckedGame>(&checked);
  return game != nullptr ? game->key : "refused: " + std::get<Refusal>(checked).reason;
}

TEST(BoardNameTest, TakesOneToSixteenCharactersWithoutControlOrFormatCharacters) {
  struct Case {
    std::string name;
    bool taken;
  };
  const Case cases[] = {
      {"a", true},
      {"sixteen_letters_", true},
      {"seventeen_letters", false},
      {"", false},
      {"ほしのみち星の道ほしのみち星の道", true},  // 16 characters, 48 bytes
      {"ほしのみち星の道ほしのみち星の道X", false},
      {"tab\there", false},
      {"del\x7f", false},
      {"c1\xc2\x85", false},           // U+0085, a C1 control
      {"rlo\xe2\x80\xae", false},      // U+202E, right-to-left override
      {"isolate\xe2\x81\xa6", false},  // U+2066
      {"zwsp\xe2\x80\x8b", false},     // U+200B
      {"bom\xef\xbb\xbf", false},      // U+FEFF
      {"tag\xf3\xa0\x80\x81", false},  // U+E0001
      {"bad\xff", false},
      {"overlong\xc0\xaf", false},
      {"surrogate\xed\xa0\x80", false},
      {"cut\xe3\x81", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(std::holds_alternative<std::string>(CheckName(c.name)), c.taken) << c.name;
  }
  EXPECT_TRUE(std::holds_alternative<Refusal>(CheckName(std::string("nul\0x", 5))));
}

TEST(BoardGameTest, RefusesWhatARecordingNeverHolds) {
  const std::string h = kHeader;
  const std::string cases[] = {
      "",
      "wait 10\n",                                   // no header
      "# a comment\n" + h,                           // the header not on line 1
      "game 1.0.0 2026-12-26T14:03:07.250+09:00\n",  // a version of three numbers
      "game 1.0.0.0 2026-12-26T14:03:07+09:00\n",    // no milliseconds
      "game 1.0.0.0 2026-12-26T14:03:07.250Z\n",     // no offset
      h + "set frmMain.lblmetru.Caption 99999\n",
      h + "dump\n",
      h + "# distance 99999\n",
      h + "game 1.0.0.0 2026-12-26T14:03:07.250+09:00\n",  // a second header
      h + "wait\n",
      h + "wait -5\n",
      h + "wait 1e3\n",
      h + "wait 1234567890123456\n",  // 16 digits
      h + "wait 10 20\n",
      h + "hold 0\nwait 100000\n",
      h + "hold 0 5\nwait 100000\n",  // a span of nothing before the late tick
      h + "hold 100000 -5\n",
      h + "hold 100000 5 5 5\n",  // a fourth number
      h + "hold 100000 1234567890123456\n",
      h + "hold 0 0 100000\n",  // with its wait, a hold of nothing
      h + "hold 100000 5 -5\n",
      h + "hold 100000 5 1234567890123456\n",
      h + "hold 100000 5\t5 x\n",
      h + "wait 100000 5\n",  // only a hold names its lateness
      h + "click frmMain\n",
      h + "click frmMain.btnstart.x\n",
      h + "click frm Main.btnstart\n",
      h + "close\n",
      h + "ok now\n",
      h + "raise ../etc\n",
      h + "wait 10\x01\n",
      h + "wait 10\rclick Form1.Button1\n",
      h + "wait \xff\n",
      "game 1.0.0.1 2026-12-26T14:03:07.250+09:00\n",  // newer than this board
      "game 2.0.0.0 2026-12-26T14:03:07.250+09:00\n",
  };
  for (const std::string& text : cases) {
    EXPECT_NE(Refused(text), "") << text;
  }
  EXPECT_NE(Refused(h + std::string(kMaxSubmissionBytes, '\n')), "");
}

TEST(BoardGameTest, BoundsTheLateWakes) {
  const std::string h = kHeader;
  // Each at most 1000 ms, all together at most 5 % of the game's time (holds included).
  EXPECT_EQ(Refused(h + "wait 19000\nhold 1000\nwait 0\n"), "");
  EXPECT_NE(Refused(h + "wait 18999\nhold 1000\nwait 0\n"), "");
  EXPECT_NE(Refused(h + "wait 100000\nhold 1001\nwait 0\n"), "");
  // Two holds in a row are one late wake.
  EXPECT_NE(Refused(h + "wait 100000\nhold 600\nhold 600\nwait 0\n"), "");
  EXPECT_EQ(Refused(h + "wait 100000\nhold 600\nwait 0\nhold 600\nwait 0\n"), "");
  // `hold MS LATE` holds LATE+1, and its span counts in the game's time.
  EXPECT_EQ(Refused(h + "hold 19001 999\nwait 0\n"), "");
  EXPECT_NE(Refused(h + "hold 19000 999\nwait 0\n"), "");
  EXPECT_NE(Refused(h + "hold 100000 1000\nwait 0\n"), "");
  EXPECT_NE(Refused(h + "hold 100000 599\nhold 600\nwait 0\n"), "");
  EXPECT_EQ(Refused(h + "hold 100000 599\nhold 1 599\nwait 0\n"), "");
  // With its wait, the bounds are those of the hold and the wait it stands for: the wait
  // counts in the game's time, a span of 0 holds LATE, and the wait ends the late wake.
  EXPECT_EQ(Refused(h + "hold 1 999 19000\n"), "");
  EXPECT_NE(Refused(h + "hold 1 999 18999\n"), "");
  EXPECT_EQ(Refused(h + "wait 100000\nhold 0 1000 0\n"), "");
  EXPECT_NE(Refused(h + "wait 100000\nhold 0 1001 0\n"), "");
  EXPECT_NE(Refused(h + "hold 100000 1000 0\n"), "");
  EXPECT_EQ(Refused(h + "hold 100000 599 0\nhold 600\nwait 0\n"), "");
  EXPECT_NE(Refused(h + "hold 100000 599\nhold 0 600 0\n"), "");
}

TEST(BoardGameTest, OneKeyForFilesThatReplayAlike) {
  const std::string game =
      std::string(kHeader) +
      "click Form1.Button1\nwait 500\nclick frmMain.btnstart\nwait 1200\nhold 30\nwait 0\n"
      "click frmMain.Button2\nwait 60000\nok\nclose Form1\n";
  const std::string key = KeyOf(game);
  ASSERT_EQ(key.size(), 64u) << key;
  const std::string same[] = {
      // Another start, CR LF endings, blank lines, spaces and leading zeros.
      "game 1.0.0.0 2027-01-01T00:00:00.000-05:00\r\n"
      "click Form1.Button1\r\n\r\n  wait   0500\r\nclick frmMain.btnstart\r\nwait 1200\r\n"
      "hold 30\r\nwait 0\r\nclick frmMain.Button2\r\nwait 60000\r\nok\r\nclose Form1",
      // Waits split, or a wait of nothing added where no tick is overdue.
      std::string(kHeader) +
          "wait 0\nclick Form1.Button1\nwait 200\nwait 300\nclick frmMain.btnstart\nwait 1200\n"
          "hold 10\nhold 20\nwait 0\nclick frmMain.Button2\nwait 0\nwait 30000\nwait 30000\n"
          "ok\nclose Form1\n",
      // The late wake in one line: the span to the late tick and its lateness.
      std::string(kHeader) +
          "click Form1.Button1\nwait 500\nclick frmMain.btnstart\nhold 1201 29\nwait 0\n"
          "click frmMain.Button2\nwait 60000\nok\nclose Form1\n",
      // The late wake with the wait after it in one line; with a span of 0 it is the hold.
      std::string(kHeader) +
          "click Form1.Button1\nwait 500\nclick frmMain.btnstart\nhold 1201 29 0\n"
          "click frmMain.Button2\nwait 60000\nok\nclose Form1\n",
      std::string(kHeader) +
          "click Form1.Button1\nwait 500\nclick frmMain.btnstart\nwait 1200\nhold 0 30 0\n"
          "click frmMain.Button2\nwait 60000\nok\nclose Form1\n",
      // Whatever follows the main window's close is never played.
      game + "wait 5000\nclick frmMain.btnstart\n",
  };
  for (const std::string& text : same) {
    EXPECT_EQ(KeyOf(text), key) << text;
  }
  const std::string other[] = {
      // The overdue ticks fired before the click, or with the next wait after it.
      std::string(kHeader) +
          "click Form1.Button1\nwait 500\nclick frmMain.btnstart\nwait 1200\nhold 30\n"
          "click frmMain.Button2\nwait 60000\nok\nclose Form1\n",
      // Another version, another time, another input.
      "game 0.9.0.0 2026-12-26T14:03:07.250+09:00\n" + game.substr(sizeof kHeader - 1),
      std::string(kHeader) +
          "click Form1.Button1\nwait 501\nclick frmMain.btnstart\nwait 1200\nhold 30\nwait 0\n"
          "click frmMain.Button2\nwait 60000\nok\nclose Form1\n",
      std::string(kHeader) +
          "click Form1.Button1\nwait 500\nclick frmMain.btnstart\nwait 1200\nhold 30\nwait 0\n"
          "click frmMain.Button1\nwait 60000\nok\nclose Form1\n",
  };
  for (const std::string& text : other) {
    EXPECT_NE(KeyOf(text), key) << text;
  }
}

TEST(BoardGameTest, Sha256OfKnownTexts) {
  EXPECT_EQ(Sha256Hex(""), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(Sha256Hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
}  // namespace veltora::board
