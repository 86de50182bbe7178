// The store of recorded games: one file per game in the games folder, written as the game is
// played so that a crash loses at most the run in progress, and read back, through a small
// index, for the best runs. A file is only ever created by the game (a name it makes, never
// taken from outside) and never rewritten.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/recording_sink.h"

namespace veltora {

// $XDG_DATA_HOME/veltora/games, or ~/.local/share/veltora/games when XDG_DATA_HOME is unset,
// empty or not absolute. Empty when neither gives a folder (no HOME either).
std::filesystem::path GamesFolder();

// A name as the terminal may show it: control characters (C0, C1, the bidirectional ones and
// the byte-order mark), bytes that are not UTF-8 and the backslash written as \xNN, so that a
// file's name cannot move the cursor, recolour or reorder the line.
std::string TerminalSafe(std::string_view name);

// Writes all of `bytes` to the descriptor, again after a short write or an interruption:
// 0, or the errno of the write that failed.
int WriteFully(int descriptor, std::string_view bytes);

// Flushes a file to the disk on a thread of its own, so that the thread that asks does not wait
// for the disk: each flush asked for covers everything written before it was asked, one flush
// at a time, in order. The thread starts at the first request.
class BackgroundFlush {
 public:
  // `flush` runs on the flushing thread: 0, or the errno of a flush that failed.
  explicit BackgroundFlush(std::function<int()> flush);
  // Finishes every flush asked for first.
  ~BackgroundFlush();
  BackgroundFlush(const BackgroundFlush&) = delete;
  BackgroundFlush& operator=(const BackgroundFlush&) = delete;

  void Request();
  // Waits until every flush asked for has run: 0, or the errno of the first that failed since
  // the last Wait.
  int Wait();

 private:
  void Run();

  std::function<int()> flush_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::uint64_t asked_ = 0;  // requests so far
  std::uint64_t done_ = 0;   // requests covered by a finished flush
  int error_ = 0;
  bool stopping_ = false;
  std::thread thread_;
};

// One game's file. Created at the first Append (whose first line is the header: the file's
// name comes from the header's start time) with O_EXCL and mode 0600, in a folder made with
// mode 0700. Every Append is written at once, so that a killed game keeps what was given; a
// durable one is also flushed to the disk, off the caller's thread, before the next durable
// Append is written and before the sink is destroyed (the first flush the folder's entry of the
// file too). When the folder or the disk refuses, the game goes on: it says once on `warnings`
// that it cannot keep runs (a failed flush at the next durable Append or at the end), and keeps
// nothing more.
class GameFileSink final : public RecordingSink {
 public:
  // Flushes the descriptor to the disk: 0, or an errno.
  using DiskFlush = std::function<int(int descriptor)>;

  GameFileSink(std::filesystem::path folder, std::ostream& warnings);
  // Writes to an open descriptor, which the sink then owns; the tests' way to a full disk
  // (/dev/full) or, with `flush`, to one whose flushes fail or take long. `name` is what the
  // warning calls it.
  GameFileSink(int descriptor, std::string name, std::ostream& warnings, DiskFlush flush = {});
  ~GameFileSink() override;
  GameFileSink(const GameFileSink&) = delete;
  GameFileSink& operator=(const GameFileSink&) = delete;

  void Append(std::string_view lines, bool durable) override;

  // The file, once created.
  const std::filesystem::path& Path() const { return path_; }
  // False once the folder or the disk has refused.
  bool Keeping() const { return !failed_; }

 private:
  bool Create(std::string_view header);
  bool WriteAll(std::string_view bytes);
  // On the flushing thread: the file, and the first time its folder.
  int FlushToDisk();
  // Waits for the flush under way; one that failed is said as any refusal.
  bool Flushed();
  void Fail(const std::string& where, int error);

  std::filesystem::path folder_;
  std::filesystem::path path_;
  std::string name_;
  std::ostream& warnings_;
  DiskFlush diskFlush_;
  int descriptor_ = -1;
  bool failed_ = false;
  bool folderSynced_ = false;  // the flushing thread's
  BackgroundFlush flusher_;    // last: its thread ends before the rest goes
};

// A finished run as the replay finds it in a recording.
struct FoundRun {
  long long distance = 0;
  std::string ended;  // "YYYY-MM-DDTHH:MM:SS"
  bool centre = false;
};
struct FoundRuns {
  // 0: replayed; -1: the replay could not be run now (the file is not to blame);
  // otherwise the recording is not a sound one.
  int status = 0;
  std::string error;
  std::vector<FoundRun> runs;
};
// Replays a recording's text and says what runs it finished (ReplayRuns, in the program).
using RunReader = std::function<FoundRuns(std::string_view text)>;

// A finished run as the best-runs window lists it.
struct StoredRun {
  long long distance = 0;
  std::string ended;      // "YYYY-MM-DDTHH:MM:SS", local time of the game
  long long seconds = 0;  // from the click that started the run to its end
  bool centre = false;
  std::string file;  // the game's file name in the games folder
  int number = 0;    // the run's number in its game, from 1
};

// What one game's file holds. `problem` is empty for a sound recording (a torn last line
// does not count); otherwise it says why the file is skipped.
struct GameReading {
  std::string problem;
  std::vector<StoredRun> runs;
  bool unread = false;  // the replay could not be run: try again next time
};
// Reads a game file's text: the header, every line up to the last complete one, and the runs.
GameReading ReadGame(std::string_view text, const RunReader& readRuns);

// The best runs of every game in `folder`, best first (the longer distance; of two equal, the
// earlier), at most `count`. `index` is the file that remembers each game's runs by its size
// and modification time; it is rebuilt from the files when it is missing, unreadable or
// stale, and rewritten (a new file moved into place) when anything changed. Each skipped
// file gets one warning naming it.
std::vector<StoredRun> BestRuns(const std::filesystem::path& folder,
                                const std::filesystem::path& index, const RunReader& readRuns,
                                std::ostream& warnings, std::size_t count = 10);

// The best `count` of `runs`, best first, as BestRuns orders them.
std::vector<StoredRun> BestFirst(std::vector<StoredRun> runs, std::size_t count = 10);

// The index file beside the games folder.
std::filesystem::path IndexOf(const std::filesystem::path& folder);

}  // namespace veltora
