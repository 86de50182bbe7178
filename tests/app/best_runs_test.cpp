// The best-runs window without a display, the replay helper that finds the runs, and the
// game's own options.
#include "app/best_runs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/runs_helper.h"
#include "temp_folder.h"
#include "vcl/headless/headless_backend.h"
#include "vcl/vcl.h"

namespace fs = std::filesystem;

namespace {

const std::string kBadSpeed = "veltora: --speed takes a number from 0.1 to 1000\n";

// Three runs as a player plays them: the first left alone, the others steered a little; the
// record window opens after each, and the game is closed at the end.
const std::string kThreeRuns =
    "game 1.0.0.0 2026-12-26T14:03:07.250+09:00\n"
    "wait 1200\nclick Form1.Button1\nwait 800\nclick frmMain.btnstart\nwait 30000\nok\n"
    "wait 2000\nclick frmkiroku.btnmodoru\nwait 900\nclick frmMain.btnstart\nwait 3000\n"
    "click frmMain.Button1\nwait 30000\nok\nwait 1500\nclick frmkiroku.btnmodoru\nwait 700\n"
    "click frmMain.btnstart\nwait 2500\nclick frmMain.Button1\nwait 1100\n"
    "click frmMain.Button1\nwait 40000\nok\nwait 1000\nclose Form1\n";

std::string Answer(const std::string& requests) {
  std::istringstream in(requests);
  std::ostringstream out;
  EXPECT_EQ(veltora::ServeRuns(in, out), 0);
  return out.str();
}

// A list line written with '_' for each figure space that pads a number.
std::string Line(std::string_view shown) {
  std::string line;
  for (const char c : shown) {
    line += c == '_' ? std::string("\u2007") : std::string(1, c);
  }
  return line;
}

std::string Request(const std::string& text) {
  return std::to_string(text.size()) + "\n" + text;
}

TEST(ReplayHelper, AnswersEachGameAsTheReplayFindsIt) {
  EXPECT_EQ(Answer(Request(kThreeRuns) + Request("hello\n") + Request("")),
            "status 0 \n"
            "run 44 2026-12-26T14:03:13 0\n"
            "run 49 2026-12-26T14:03:47 0\n"
            "run 49 2026-12-26T14:04:22 0\n"
            ".\n"
            "status 2 1: unknown command 'hello'\n"
            ".\n"
            "status 0 \n"
            ".\n");
  // A request it cannot read ends it.
  for (const char* bad : {"x\n", "-1\nab", "99999999999\n", "10\nshort"}) {
    std::istringstream in(bad);
    std::ostringstream out;
    EXPECT_EQ(veltora::ServeRuns(in, out), 2) << bad;
  }
}

TEST(ReplayHelper, OneProgramAnswersGameAfterGame) {
  veltora::RunsHelper helper(LIST_RUNS_HELPER);
  for (int round = 0; round < 2; ++round) {
    const veltora::FoundRuns found = helper(kThreeRuns);
    EXPECT_EQ(found.status, 0) << found.error;
    ASSERT_EQ(found.runs.size(), 3u);
    EXPECT_EQ(found.runs[1].distance, 49);
    EXPECT_EQ(found.runs[1].ended, "2026-12-26T14:03:47");
    const veltora::FoundRuns bad = helper("click nowhere.x\n");
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.error, "");
  }
  veltora::RunsHelper missing("/nonexistent/veltora");
  EXPECT_EQ(missing(kThreeRuns).status, -1);
}

class BestRunsWindow : public TempFolder {
 protected:
  void SetUp() override {
    TempFolder::SetUp();
    fs::create_directories(games_);
  }

  vcl::headless::HeadlessBackend backend_;
  vcl::TApplication app_{backend_};
};

// The newcomer's three runs, read back by the helper process as the game does it: best first,
// and the watch button hands over the game of the chosen line.
TEST_F(BestRunsWindow, ListsTheRunsBestFirstAndWatchesTheChosenOne) {
  std::ofstream(games_ / "20261226-140307-250.game", std::ios::binary) << kThreeRuns;
  std::ofstream(games_ / "unreadable.game", std::ios::binary) << "\x7f"
                                                                 "ELF\n";
  veltora::RunsHelper helper(LIST_RUNS_HELPER);
  std::vector<fs::path> watched;
  std::ostringstream warnings;
  Tfrmbest& window = veltora::OpenBestRuns(
      games_, std::ref(helper), [&watched](const fs::path& file) { watched.push_back(file); },
      warnings);

  EXPECT_EQ(window.lstkiroku->Items.get(),
            (vcl::TStrings{Line("_1位 ____49m  2026/12/26 14:03:47  __0:05"),
                           Line("_2位 ____49m  2026/12/26 14:04:22  __0:05"),
                           Line("_3位 ____44m  2026/12/26 14:03:13  __0:04")}));
  EXPECT_EQ(window.lstkiroku->ItemIndex, 0);
  EXPECT_EQ(window.Caption.get(), "記録一覧");
  EXPECT_TRUE(window.Visible);
  EXPECT_EQ(warnings.str(), "veltora: skipped " + (games_ / "unreadable.game").string() +
                                ": not a recorded game\n");
  // Beside the game's windows, not among them.
  EXPECT_TRUE(app_.Forms().empty());
  EXPECT_EQ(app_.FrontForm(), nullptr);

  window.lstkiroku->Select(2);
  window.btnmiru->Click();
  EXPECT_EQ(watched, (std::vector<fs::path>{games_ / "20261226-140307-250.game"}));

  // Opened again, it is the same window with the list read afresh.
  fs::remove(games_ / "20261226-140307-250.game");
  Tfrmbest& again = veltora::OpenBestRuns(games_, std::ref(helper), {}, warnings);
  EXPECT_EQ(&again, &window);
  EXPECT_TRUE(again.lstkiroku->Items.get().empty());
  EXPECT_EQ(again.lstkiroku->ItemIndex, -1);
  again.btnmiru->Click();
  EXPECT_EQ(watched.size(), 1u);
}

TEST_F(BestRunsWindow, TenThousandGames) {
  constexpr int kGames = 10'000;
  for (int i = 0; i < kGames; ++i) {
    // The game's distance is its number scrambled, told by how long its one run lasted.
    const int distance = (i * 7919) % kGames;
    std::ofstream(games_ / ("g" + std::to_string(i) + ".game"), std::ios::binary)
        << "game 1.0.0.0 2026-12-26T14:03:07.250+09:00\nclick frmMain.btnstart\nwait " << distance
        << "\nraise frmkiroku\n";
  }
  int replays = 0;
  const veltora::RunReader fake = [&replays](std::string_view text) {
    ++replays;
    const std::size_t wait = text.find("wait ");
    veltora::FoundRuns found;
    found.runs.push_back(
        {std::stoll(std::string(text.substr(wait + 5))), "2026-12-26T14:03:08", false});
    return found;
  };
  std::ostringstream warnings;
  for (int opening = 0; opening < 2; ++opening) {
    Tfrmbest& window = veltora::OpenBestRuns(games_, fake, {}, warnings);
    const vcl::TStrings& lines = window.lstkiroku->Items.get();
    ASSERT_EQ(lines.size(), 10u);
    EXPECT_EQ(lines.front(), Line("_1位 __9999m  2026/12/26 14:03:08  __0:01"));
    EXPECT_EQ(lines.back(), Line("10位 __9990m  2026/12/26 14:03:08  __0:01"));
  }
  // The second opening read the index, not the games.
  EXPECT_EQ(replays, kGames);
  EXPECT_EQ(warnings.str(), "");
}

TEST(GameOptions, WhatTheGameIsAskedToDoBesidePlaying) {
  struct Case {
    std::vector<std::string_view> args;
    bool valid;
    bool best;
    std::optional<std::string> watch;
    double speed;
    std::string error;
  };
  const std::vector<Case> cases = {
      {{}, true, false, std::nullopt, 1, ""},
      {{"--best"}, true, true, std::nullopt, 1, ""},
      {{"-platform", "xcb", "--best"}, true, true, std::nullopt, 1, ""},
      {{"--watch", "a b.game"}, true, false, "a b.game", 1, ""},
      {{"--watch", "g.game", "--speed", "2.5"}, true, false, "g.game", 2.5, ""},
      {{"--speed", "1000", "--watch", "--best"}, true, false, "--best", 1000, ""},
      {{"--watch"}, false, false, std::nullopt, 1, "veltora: --watch needs a value\n"},
      {{"--speed"}, false, false, std::nullopt, 1, "veltora: --speed needs a value\n"},
      {{"--speed", "0"}, false, false, std::nullopt, 1, kBadSpeed},
      {{"--speed", "1001"}, false, false, std::nullopt, 1, kBadSpeed},
      {{"--speed", "fast"}, false, false, std::nullopt, 1, kBadSpeed},
      {{"--speed", "2x"}, false, false, std::nullopt, 1, kBadSpeed},
      {{"--speed", "nan"}, false, false, std::nullopt, 1, kBadSpeed},
      {{"--speed", "1e2"}, false, false, std::nullopt, 1, kBadSpeed},
      {{"--speed", "0x10"}, false, false, std::nullopt, 1, kBadSpeed},
      {{"--speed", ""}, false, false, std::nullopt, 1, kBadSpeed},
      {{"--speed", "0.5", "--best"}, true, true, std::nullopt, 0.5, ""},
  };
  for (const Case& c : cases) {
    std::ostringstream err;
    const auto options = veltora::ReadGameOptions(c.args, err);
    const std::string what = c.args.empty() ? "(none)" : std::string(c.args.front());
    ASSERT_EQ(options.has_value(), c.valid) << what;
    EXPECT_EQ(err.str(), c.error) << what;
    if (options) {
      EXPECT_EQ(options->best, c.best) << what;
      EXPECT_EQ(options->watch, c.watch) << what;
      EXPECT_EQ(options->speed, c.speed) << what;
    }
  }
}

}  // namespace
