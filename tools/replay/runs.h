// The finished runs of a replayed game: what `veltora-replay --runs` prints and what a caller in
// the same process (the leaderboard) asks for.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vcl/controls.h"

namespace veltora::replay {

// A run that ended: the "×" met the star, its box was closed and the record window opened.
struct FinishedRun {
  int number = 0;          // from 1
  long long distance = 0;  // lblmetru at the tick that ended the run
  std::string ended;       // "YYYY-MM-DDTHH:MM:SS", the Now of that tick
  bool centre = false;     // the centre-star mode was on during the run
  bool operator==(const FinishedRun&) const = default;
};

// The most timer events a kept game may take to replay when its runs are listed, as the
// leaderboard allows: some sixty hours of play. A file that would take more (a shared game
// with a clock run far ahead) is refused in a second or two rather than holding the list up
// for minutes.
inline constexpr std::uint64_t kMaxTimerEventsOfAKeptGame = 20'000'000;

struct RunsOptions {
  std::uint64_t maxTimerEvents = 1'000'000'000;  // more is a failure (status 1)
};

struct RunsResult {
  int status = 0;     // 0 ran, 1 failure (limit, start-up), 2 bad script
  std::string error;  // the message, as veltora-replay prints it
  std::vector<FinishedRun> runs;
  std::uint64_t timerEvents = 0;
  std::optional<std::string> header;  // the `game` line's START, if any
};

// Replays a script in this process (one application at a time per process) as
// `veltora-replay --runs` does, and says what runs it finished.
RunsResult ReplayRuns(std::string_view scriptText, const RunsOptions& options = {});

// The line --runs prints for a run: "N DISTANCE YYYY-MM-DDTHH:MM:SS[ centre]\n".
std::string RunLine(const FinishedRun& run);

// How --runs is carried out, handed to the tool's run: who hears of each finished run as it
// ends; the count of timer events and the header come back in it.
struct RunsRequest {
  std::function<void(const FinishedRun&)> onRun;
  std::uint64_t timerEvents = 0;
  std::optional<std::string> header;
};

class Runner;

// Watches a running script for finished runs, from construction to destruction.
class RunFinder {
 public:
  RunFinder(Runner& runner, RunsRequest& request);
  ~RunFinder();
  RunFinder(const RunFinder&) = delete;
  RunFinder& operator=(const RunFinder&) = delete;

 private:
  void Opened(const std::string& text);
  void Closed(const std::string& text);

  Runner& runner_;
  RunsRequest& request_;
  const vcl::TLabel* distance_;
  const vcl::TControl* centreStar_;
  std::vector<FinishedRun> ending_;  // the end-of-run boxes open, innermost last
  int finished_ = 0;
};

}  // namespace veltora::replay
