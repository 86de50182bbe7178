#include "app/game_store.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "temp_folder.h"

namespace fs = std::filesystem;
using veltora::BestRuns;
using veltora::FoundRun;
using veltora::FoundRuns;
using veltora::GameFileSink;
using veltora::IndexOf;
using veltora::ReadGame;
using veltora::StoredRun;

namespace {

constexpr std::string_view kHeader = "game 1.0.0.0 2026-12-26T14:03:07.250+09:00\n";

// Stands in for the replay: a run starts at `click frmMain.btnstart` and ends at
// `raise frmkiroku`, its distance a tenth of a second per metre, its end the header's start
// (14:03:07.250) plus the time waited. `calls` counts the games it was asked to replay.
struct FakeReplay {
  int calls = 0;
  FoundRuns operator()(std::string_view text) {
    ++calls;
    FoundRuns found;
    long long now = 0;
    long long started = 0;
    std::istringstream lines{std::string(text)};
    std::string line;
    while (std::getline(lines, line)) {
      if (line.starts_with("wait ") || line.starts_with("hold ")) {
        // Every number of a time line moves the clock: `hold MS LATE THEN` is MS+LATE+THEN.
        std::istringstream numbers(line.substr(5));
        for (long long ms = 0; numbers >> ms;) {
          now += ms;
        }
      } else if (line == "click frmMain.btnstart") {
        started = now;
      } else if (line == "raise frmkiroku") {
        const long long second = 3 * 60 + 7 + (250 + now) / 1000;
        char ended[32];
        std::snprintf(ended, sizeof ended, "2026-12-26T14:%02lld:%02lld", second / 60 % 60,
                      second % 60);
        found.runs.push_back(FoundRun{(now - started) / 100, ended, false});
      } else if (line == "close broken") {
        found.status = 2;
        found.error = "3: no window named broken";
      }
    }
    return found;
  }
};

// One run's lines: started, `ms` of play, the record window.
std::string RunLines(long long ms) {
  return "click frmMain.btnstart\nwait " + std::to_string(ms) + "\nraise frmkiroku\n";
}

class StoreFolder : public TempFolder {
 protected:
  static std::string Contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  void WriteGame(const std::string& name, const std::string& text) const {
    fs::create_directories(games_);
    std::ofstream(games_ / name, std::ios::binary) << text;
  }
  std::vector<StoredRun> Best(std::ostream& warnings, std::size_t count = 10) {
    return BestRuns(games_, IndexOf(games_), std::ref(replay_), warnings, count);
  }

  FakeReplay replay_;
};

using StoreWriting = StoreFolder;

TEST_F(StoreWriting, MakesPrivateFolderAndFileNamedByTheStartAndNeverReusesAName) {
  std::ostringstream warnings;
  GameFileSink first(games_, warnings);
  first.Append(kHeader, false);
  first.Append(RunLines(1000), true);
  GameFileSink second(games_, warnings);
  second.Append(kHeader, false);

  EXPECT_EQ(first.Path(), games_ / "20261226-140307-250.game");
  EXPECT_EQ(second.Path(), games_ / "20261226-140307-250-2.game");
  EXPECT_EQ(Contents(first.Path()), std::string(kHeader) + RunLines(1000));
  EXPECT_EQ(fs::status(games_).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(fs::status(games_.parent_path()).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(fs::status(first.Path()).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(warnings.str(), "");
}

TEST_F(StoreWriting, KillNineKeepsEveryRunWhoseRecordWindowOpened) {
  int ready[2];
  ASSERT_EQ(::pipe(ready), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    std::ostringstream warnings;
    GameFileSink sink(games_, warnings);
    sink.Append(kHeader, false);
    sink.Append(RunLines(12'000), true);
    sink.Append(RunLines(5'000), true);
    // The third run is under way: its start is written, its end never comes.
    sink.Append("click frmMain.btnstart\nwait 300\n", false);
    (void)!::write(ready[1], "x", 1);
    ::pause();
    ::_exit(1);
  }
  char byte = 0;
  ASSERT_EQ(::read(ready[0], &byte, 1), 1);
  ASSERT_EQ(::kill(child, SIGKILL), 0);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status));
  ::close(ready[0]);
  ::close(ready[1]);

  std::ostringstream warnings;
  const std::vector<StoredRun> best = Best(warnings);
  ASSERT_EQ(best.size(), 2u);
  EXPECT_EQ(best[0].distance, 120);
  EXPECT_EQ(best[0].number, 1);
  EXPECT_EQ(best[1].distance, 50);
  EXPECT_EQ(best[1].number, 2);
  EXPECT_EQ(warnings.str(), "");
}

TEST_F(StoreWriting, FullDiskSaysOnceAndKeepsNothingMore) {
  const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  if (full < 0) {
    GTEST_SKIP() << "no /dev/full";
  }
  std::ostringstream warnings;
  GameFileSink sink(full, "/dev/full", warnings);
  sink.Append(kHeader, false);
  sink.Append(RunLines(1000), true);
  sink.Append(RunLines(2000), true);
  EXPECT_FALSE(sink.Keeping());
  EXPECT_EQ(warnings.str(), "veltora: cannot keep runs: /dev/full: No space left on device\n");
}

// A folder the game may not write in. Root writes anywhere, so as root the check runs in a
// child that has given its rights up.
TEST_F(StoreWriting, ReadOnlyFolderSaysOnceAndCreatesNothing) {
  fs::create_directories(games_);
  fs::permissions(games_, fs::perms::owner_read | fs::perms::owner_exec);
  const auto attempt = [this] {
    std::ostringstream warnings;
    GameFileSink sink(games_, warnings);
    sink.Append(kHeader, false);
    sink.Append(RunLines(1000), true);
    sink.Append(RunLines(1000), true);
    return std::make_pair(sink.Keeping(), warnings.str());
  };
  const std::string expected =
      "veltora: cannot keep runs: " + (games_ / "20261226-140307-250.game").string() +
      ": Permission denied\n";
  if (::geteuid() != 0) {
    const auto [keeping, warned] = attempt();
    EXPECT_FALSE(keeping);
    EXPECT_EQ(warned, expected);
  } else {
    fs::permissions(root_, fs::perms::all, fs::perm_options::add);
    fs::permissions(games_.parent_path(), fs::perms::all, fs::perm_options::add);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0) {
        ::_exit(3);
      }
      const auto [keeping, warned] = attempt();
      ::_exit(!keeping && warned == expected ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: the sink wrote or warned otherwise; 3: no setuid";
  }
  EXPECT_TRUE(fs::is_empty(games_));
}

// A disk whose flushes take 50 ms: what each flush found written when it ended, and on which
// thread it ran.
struct SlowDisk {
  struct Seen {
    off_t size = 0;
    std::thread::id thread;
  };
  std::mutex mutex;
  std::vector<Seen> flushes;
  int Flush(int descriptor) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    struct stat file {};
    const int error = ::fstat(descriptor, &file) == 0 ? 0 : errno;
    const std::lock_guard lock(mutex);
    flushes.push_back({file.st_size, std::this_thread::get_id()});
    return error;
  }
};

// Each durable append's flush runs off the caller's thread, ends before the next durable append
// writes a byte, and the last ends before the sink is gone.
TEST_F(StoreWriting, FlushesOffTheCallersThreadInOrderAndTheLastBeforeTheEnd) {
  const fs::path path = root_ / "game";
  const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  ASSERT_GE(descriptor, 0);
  SlowDisk disk;
  std::ostringstream warnings;
  {
    GameFileSink sink(descriptor, path.string(), warnings,
                      [&disk](int flushed) { return disk.Flush(flushed); });
    sink.Append(kHeader, false);
    sink.Append(RunLines(1000), true);
    sink.Append(RunLines(2000), true);
    sink.Append(RunLines(3000), true);
  }
  const auto after = [](std::initializer_list<long long> runs) {
    std::string text(kHeader);
    for (const long long ms : runs) {
      text += RunLines(ms);
    }
    return static_cast<off_t>(text.size());
  };
  ASSERT_EQ(disk.flushes.size(), 3u);
  EXPECT_EQ(disk.flushes[0].size, after({1000}));
  EXPECT_EQ(disk.flushes[1].size, after({1000, 2000}));
  EXPECT_EQ(disk.flushes[2].size, after({1000, 2000, 3000}));
  for (const SlowDisk::Seen& flush : disk.flushes) {
    EXPECT_NE(flush.thread, std::this_thread::get_id());
  }
  EXPECT_EQ(Contents(path),
            std::string(kHeader) + RunLines(1000) + RunLines(2000) + RunLines(3000));
  EXPECT_EQ(warnings.str(), "");
}

// A flush that fails is said once, the same way as a write that fails, as soon as the caller is
// back: at the next durable append, which then writes nothing, or at the end.
TEST_F(StoreWriting, FailedFlushSaysOnceAtTheNextDurableAppendOrAtTheEnd) {
  struct Case {
    const char* what;
    int durableAppends;  // after the header; the first one's flush fails
    bool keepingBeforeTheEnd;
  };
  const Case cases[] = {
      {"the next durable append", 3, false},
      {"the end", 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path path = root_ / c.what;
    const int descriptor = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
    ASSERT_GE(descriptor, 0);
    std::ostringstream warnings;
    int flushes = 0;
    {
      GameFileSink sink(descriptor, "the game", warnings,
                        [&flushes](int /*descriptor*/) { return ++flushes == 1 ? EIO : 0; });
      sink.Append(kHeader, false);
      for (int k = 1; k <= c.durableAppends; ++k) {
        sink.Append(RunLines(1000 * k), true);
      }
      EXPECT_EQ(sink.Keeping(), c.keepingBeforeTheEnd);
    }
    EXPECT_EQ(flushes, 1);
    EXPECT_EQ(warnings.str(), "veltora: cannot keep runs: the game: Input/output error\n");
    EXPECT_EQ(Contents(path), std::string(kHeader) + RunLines(1000));
  }
}

TEST(StoreReading, FilesTheGameDidNotFinishOrDidNotWrite) {
  struct Case {
    const char* what;
    std::string text;
    std::string problem;
    std::vector<long long> distances;
  };
  const std::vector<Case> cases = {
      {"empty: the game died before its header", "", "", {}},
      {"a torn header", "game 1.0.0.0 2026-12", "", {}},
      {"the header alone", std::string(kHeader), "", {}},
      {"sound",
       std::string(kHeader) + RunLines(3000) + RunLines(4500) + "close Form1\n",
       "",
       {30, 45}},
      {"a torn last line is left out", std::string(kHeader) + RunLines(3000) + "wai", "", {30}},
      {"a late wake", std::string(kHeader) + "hold 250\nwait 0\n" + RunLines(1000), "", {10}},
      {"a late wake in one line",
       std::string(kHeader) + "hold 200 49\nwait 1\n" + RunLines(1000),
       "",
       {10}},
      {"a late wake with the wait after it",
       std::string(kHeader) + "hold 200 49 1\n" + RunLines(1000),
       "",
       {10}},
      {"a late wake due at once, with the wait after it",
       std::string(kHeader) + "hold 0 250 0\n" + RunLines(1000),
       "",
       {10}},
      {"a late wake with a fourth number",
       std::string(kHeader) + "hold 200 49 1 1\n" + RunLines(1000),
       "damaged at line 2",
       {}},
      {"a late wake that holds nothing",
       std::string(kHeader) + "hold 0 0 250\n" + RunLines(1000),
       "damaged at line 2",
       {}},
      {"a late wake with a number missing",
       std::string(kHeader) + "hold 200  1\n" + RunLines(1000),
       "damaged at line 2",
       {}},
      {"damaged before its end",
       std::string(kHeader) + RunLines(3000) + "wait 12x\n" + RunLines(3000),
       "damaged at line 5",
       {}},
      {"a line the recorder never writes",
       std::string(kHeader) + "set Form1.Caption x\n",
       "damaged at line 2",
       {}},
      {"the replay refuses it",
       std::string(kHeader) + "close broken\n",
       "damaged: 3: no window named broken",
       {}},
      {"a newer version",
       "game 1.0.1.0 2026-12-26T14:03:07.250+09:00\n" + RunLines(1000),
       "recorded by a newer version (1.0.1.0)",
       {}},
      {"a comment first: no header",
       "# game 1.0.0.0\n" + RunLines(1000),
       "not a recorded game",
       {}},
      {"not ours", "\x89PNG\r\n\x1a\n", "not a recorded game", {}},
      {"a header without a start", "game 1.0.0.0\n", "not a recorded game", {}},
  };
  for (const Case& c : cases) {
    FakeReplay replay;
    const veltora::GameReading reading = ReadGame(c.text, std::ref(replay));
    EXPECT_EQ(reading.problem, c.problem) << c.what;
    std::vector<long long> distances;
    for (const StoredRun& run : reading.runs) {
      distances.push_back(run.distance);
    }
    EXPECT_EQ(distances, c.distances) << c.what;
  }
}

TEST(StoreReading, RunDurationCountsFromItsStartClickToItsEnd) {
  // Eleven seconds on the title first, however the time lines spell them; the run itself
  // lasts 12.5 s, ending at 14:03:31.
  for (const char* title : {"wait 11000\n", "hold 11000\n", "hold 5000 999\nwait 5001\n",
                            "hold 5000 999 5001\n", "hold 0 999 10001\n"}) {
    const std::string text = std::string(kHeader) + title + RunLines(12'500);
    FakeReplay replay;
    const veltora::GameReading reading = ReadGame(text, std::ref(replay));
    ASSERT_EQ(reading.runs.size(), 1u) << title;
    EXPECT_EQ(reading.runs[0].ended, "2026-12-26T14:03:30") << title;
    // The end is known to the second: 30.000 less the start at 11.000 plus 0.250.
    EXPECT_EQ(reading.runs[0].seconds, 12) << title;
  }
}

TEST(StoreNames, TerminalSafeEscapesWhatCouldSteerTheTerminal) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"20261226-140307-250.game", "20261226-140307-250.game"},
      {"記録.game", "記録.game"},
      {"a\x1b[31mred", "a\\x1b[31mred"},
      {"line\nbreak\r", "line\\x0abreak\\x0d"},
      {"back\\slash", "back\\x5cslash"},
      {"\xc2\x9b"
       "2J",
       "\\xc2\\x9b2J"},                                      // C1 control sequence introducer
      {"\xff\xfe", "\\xff\\xfe"},                            // not UTF-8
      {"\xf5\x9c\x93", "\\xf5\\x9c\\x93"},                   // no lead byte past F4
      {"\xe3\x81", "\\xe3\\x81"},                            // a cut sequence
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},                   // a surrogate
      {"\xc0\xaf", "\\xc0\\xaf"},                            // an overlong slash
      {"a\u202eb", "a\\xe2\\x80\\xaeb"},                     // a right-to-left override
      {"\u2067x\u2069", "\\xe2\\x81\\xa7x\\xe2\\x81\\xa9"},  // an isolate and its end
      {"\ufeffname", "\\xef\\xbb\\xbfname"},                 // a byte-order mark
      {"\u200ex\u061c", "\\xe2\\x80\\x8ex\\xd8\\x9c"},       // the marks of direction
  };
  for (const auto& [name, safe] : cases) {
    EXPECT_EQ(veltora::TerminalSafe(name), safe);
  }
}

using BestRunsList = StoreFolder;

TEST_F(BestRunsList, TenBestOverEveryGameSkippingBadFilesWithOneWarningEach) {
  WriteGame("a.game", std::string(kHeader) + RunLines(3000) + RunLines(9000) + RunLines(1000));
  WriteGame("b.game", std::string(kHeader) + RunLines(9000) + RunLines(20'000) + "wai");
  WriteGame("c.game", std::string(kHeader) + "wait x\n" + RunLines(99'000));
  WriteGame("evil\x1b]0;title\a.game", "not a game\n");
  for (int i = 0; i < 12; ++i) {
    WriteGame("many" + std::to_string(i) + ".game", std::string(kHeader) + RunLines(100 + i * 10));
  }
  const std::string before = Contents(games_ / "c.game");

  std::ostringstream warnings;
  const std::vector<StoredRun> best = Best(warnings);
  std::vector<std::pair<long long, std::string>> seen;
  for (const StoredRun& run : best) {
    seen.emplace_back(run.distance, run.file + "#" + std::to_string(run.number));
  }
  const std::vector<std::pair<long long, std::string>> expected = {
      {200, "b.game#2"},   {90, "b.game#1"},     {90, "a.game#2"},     {30, "a.game#1"},
      {10, "a.game#3"},    {2, "many10.game#1"}, {2, "many11.game#1"}, {1, "many0.game#1"},
      {1, "many1.game#1"}, {1, "many2.game#1"}};
  EXPECT_EQ(seen, expected);
  EXPECT_EQ(warnings.str(), "veltora: skipped " + (games_ / "c.game").string() +
                                ": damaged at line 2\n" + "veltora: skipped " +
                                (games_ / "evil\\x1b]0;title\\x07.game").string() +
                                ": not a recorded game\n");
  EXPECT_EQ(Contents(games_ / "c.game"), before);
}

TEST_F(BestRunsList, IndexSparesTheReplayAndIsRebuiltWhenStaleOrBroken) {
  WriteGame("a.game", std::string(kHeader) + RunLines(3000));
  WriteGame("b.game", std::string(kHeader) + RunLines(5000));
  std::ostringstream warnings;
  EXPECT_EQ(Best(warnings).front().distance, 50);
  EXPECT_EQ(replay_.calls, 2);

  // Unchanged files are taken from the index.
  EXPECT_EQ(Best(warnings).front().distance, 50);
  EXPECT_EQ(replay_.calls, 2);

  // A game still being played grows: only its file is replayed again.
  { std::ofstream(games_ / "a.game", std::ios::app) << RunLines(8000); }
  EXPECT_EQ(Best(warnings).front().distance, 80);
  EXPECT_EQ(replay_.calls, 3);

  // A removed game leaves the list.
  fs::remove(games_ / "a.game");
  EXPECT_EQ(Best(warnings).size(), 1u);
  EXPECT_EQ(replay_.calls, 3);

  // A broken or missing index is rebuilt from the files.
  for (const char* broken : {"veltora-index 1\nG 1 x\n", "something else\n", ""}) {
    std::ofstream(IndexOf(games_), std::ios::binary | std::ios::trunc) << broken;
    const int calls = replay_.calls;
    ASSERT_EQ(Best(warnings).size(), 1u) << broken;
    EXPECT_EQ(replay_.calls, calls + 1) << broken;
  }
  fs::remove(IndexOf(games_));
  EXPECT_EQ(Best(warnings).front().distance, 50);
  EXPECT_EQ(warnings.str(), "");
}

TEST_F(BestRunsList, SkippedFilesAreRememberedAndStillWarnedOf) {
  WriteGame("odd name.game", "game 9.0.0.0 2026-12-26T14:03:07.250+09:00\n");
  for (int pass = 0; pass < 2; ++pass) {
    std::ostringstream warnings;
    EXPECT_TRUE(Best(warnings).empty());
    EXPECT_EQ(warnings.str(), "veltora: skipped " + (games_ / "odd name.game").string() +
                                  ": recorded by a newer version (9.0.0.0)\n");
  }
  EXPECT_EQ(replay_.calls, 0);
}

TEST_F(BestRunsList, TenThousandGames) {
  constexpr int kGames = 10'000;
  fs::create_directories(games_);
  for (int i = 0; i < kGames; ++i) {
    // Distances 0..9999 spread over the games in a scrambled order.
    const int distance = (i * 7919) % kGames;
    std::ofstream(games_ / ("g" + std::to_string(i) + ".game"), std::ios::binary)
        << kHeader << RunLines(distance * 100LL);
  }
  std::ostringstream warnings;
  const std::vector<StoredRun> first = Best(warnings);
  ASSERT_EQ(first.size(), 10u);
  for (int rank = 0; rank < 10; ++rank) {
    EXPECT_EQ(first[rank].distance, kGames - 1 - rank);
  }
  EXPECT_EQ(replay_.calls, kGames);
  const std::vector<StoredRun> again = Best(warnings);
  EXPECT_EQ(replay_.calls, kGames);
  ASSERT_EQ(again.size(), 10u);
  EXPECT_EQ(again.front().file, first.front().file);
  EXPECT_EQ(warnings.str(), "");
}

}  // namespace
