// The processes that replay games. The game's core holds one application at a time in a
// process, so the board starts as many long-lived workers as it has cores, each replaying one
// game at a time, and talks to each over a socket pair in bounded, length-prefixed messages.
#pragma once

#include <signal.h>
#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "tools/board/store.h"

namespace veltora::board {

// What a worker answers after a replay: ReplayRuns' status (0 ran, 1 failed, 2 bad script),
// its message, and the runs it finished.
struct Verification {
  int status = 0;
  std::string error;
  std::vector<ProvenRun> runs;
  std::uint64_t timerEvents = 0;
};

class WorkerPool {
 public:
  // Starts `count` workers: `program --worker FD`, FD one end of a socket pair.
  WorkerPool(std::string program, int count, int maxWaiting, std::chrono::milliseconds timeout);
  ~WorkerPool();
  WorkerPool(const WorkerPool&) = delete;
  WorkerPool& operator=(const WorkerPool&) = delete;

  enum class Outcome {
    Verified,  // `verification` holds the answer
    Busy,      // every worker busy and too many waiting already
    Failed,    // the worker died, hung past the timeout or answered nonsense; it is replaced
  };
  Outcome Verify(std::string_view game, Verification& verification);

 private:
  struct Worker {
    pid_t pid = -1;
    int fd = -1;
  };
  Worker Spawn();
  static void Stop(Worker& worker);
  bool Exchange(const Worker& worker, std::string_view game, std::string& answer) const;

  std::string program_;
  int maxWaiting_;
  std::chrono::milliseconds timeout_;
  std::mutex mutex_;
  std::condition_variable freed_;
  std::vector<Worker> idle_;
  int waiting_ = 0;
  int alive_ = 0;
};

// The signals that end the board (SIGTERM, SIGINT): blocked by the board for the one thread
// that waits for them, unblocked again in each worker.
sigset_t EndingSignals();

// The worker's side: answers each game on `fd` until the board closes it. The exit status.
int RunWorker(int fd);

// The messages both sides exchange, bounded on reading.
inline constexpr std::size_t kMaxAnswerBytes = 8u << 20;
bool WriteMessage(int fd, std::string_view payload);
bool ReadMessage(int fd, std::size_t most, std::string& payload,
                 std::chrono::steady_clock::time_point deadline);

// The answer's wire form: JSON.
std::string EncodeVerification(const Verification& verification);
bool DecodeVerification(std::string_view text, Verification& verification);

}  // namespace veltora::board
