/*
 * Keeps a pool of child processes that replay games, and carries the games and answers between
 * them and the pool. Verify takes an idle worker under `mutex_`, or waits on `freed_` for one,
 * then talks to it with the lock released. It afterwards puts that worker, or a fresh one if the
 * exchange failed, back in `idle_`. Every message is four length bytes followed by the payload. An
 * answer's payload is JSON, so EncodeVerification and DecodeVerification must agree on the keys
 * and on the order inside a run.
 */
#include "tools/board/workers.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <utility>

extern char** environ;

namespace veltora::board {

namespace {

// Loops because send may take just part of the data. MSG_NOSIGNAL turns a vanished peer into an
// error return; without it SIGPIPE could end the whole process.
bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t written = send(fd, data, size, MSG_NOSIGNAL);
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      return false;
    }
    data += written;
    size -= static_cast<std::size_t>(written);
  }
  return true;
}

// Reads exactly `size` bytes before the deadline (none: wait as long as it takes).
bool ReadAll(int fd, char* data, std::size_t size, std::chrono::steady_clock::time_point deadline) {
  while (size > 0) {
    if (deadline != std::chrono::steady_clock::time_point::max()) {
      // The cast drops fractions, so less than one millisecond left already counts as expired.
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        return false;
      }
      pollfd ready{fd, POLLIN, 0};
      // Polling before the read keeps a silent peer from blocking past the deadline. The 60-second
      // cap keeps the value within an int; when a slice runs out, the loop works out the time left
      // again.
      const int polled =
          poll(&ready, 1, static_cast<int>(std::min<long long>(left.count(), 60'000)));
      if (polled < 0 && errno == EINTR) {
        continue;
      }
      if (polled <= 0) {
        if (polled == 0) {
          continue;
        }
        return false;
      }
    }
    const ssize_t got = read(fd, data, size);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    // Zero means the peer closed its end, which fails even if part of the data has arrived.
    if (got <= 0) {
      return false;
    }
    data += got;
    size -= static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace

sigset_t EndingSignals() {
  sigset_t ending;
  sigemptyset(&ending);
  sigaddset(&ending, SIGTERM);
  sigaddset(&ending, SIGINT);
  return ending;
}

bool WriteMessage(int fd, std::string_view payload) {
  // The length travels lowest byte first, whatever the machine's byte order: 300 is sent as 44, 1,
  // 0, 0, and ReadMessage rebuilds it as 44 + 1 * 256.
  const auto size = static_cast<std::uint32_t>(payload.size());
  const std::array<char, 4> prefix = {
      static_cast<char>(size & 0xFF), static_cast<char>((size >> 8) & 0xFF),
      static_cast<char>((size >> 16) & 0xFF), static_cast<char>((size >> 24) & 0xFF)};
  return payload.size() <= UINT32_MAX && WriteAll(fd, prefix.data(), prefix.size()) &&
         WriteAll(fd, payload.data(), payload.size());
}

// One deadline covers prefix and payload together. After a false the stream may stand in the
// middle of a message, so the descriptor is no use for another: RunWorker leaves its loop and
// Verify replaces the worker.
bool ReadMessage(int fd, std::size_t most, std::string& payload,
                 std::chrono::steady_clock::time_point deadline) {
  std::array<unsigned char, 4> prefix{};
  if (!ReadAll(fd, reinterpret_cast<char*>(prefix.data()), prefix.size(), deadline)) {
    return false;
  }
  const std::size_t size = prefix[0] | (prefix[1] << 8) | (prefix[2] << 16) |
                           (static_cast<std::size_t>(prefix[3]) << 24);
  // Checked before the resize, so that a wrong prefix cannot ask for gigabytes of memory.
  if (size > most) {
    return false;
  }
  payload.resize(size);
  return ReadAll(fd, payload.data(), size, deadline);
}

std::string EncodeVerification(const Verification& verification) {
  nlohmann::json runs = nlohmann::json::array();
  for (const ProvenRun& run : verification.runs) {
    // A run is an array without keys; DecodeVerification reads the four values back by position.
    runs.push_back({run.number, run.distance, run.ended, run.centre});
  }
  const nlohmann::json answer = {{"status", verification.status},
                                 {"error", verification.error},
                                 {"timerEvents", verification.timerEvents},
                                 {"runs", std::move(runs)}};
  // With `replace`, bytes that are not valid UTF-8 in the error text become U+FFFD instead of
  // making dump throw.
  return answer.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// A missing key, a wrong type and malformed JSON all throw and end as false. By then
// `verification` may be partly overwritten, so use it only after true.
bool DecodeVerification(std::string_view text, Verification& verification) {
  try {
    const nlohmann::json answer = nlohmann::json::parse(text);
    verification.status = answer.at("status").get<int>();
    verification.error = answer.at("error").get<std::string>();
    verification.timerEvents = answer.at("timerEvents").get<std::uint64_t>();
    verification.runs.clear();
    for (const nlohmann::json& run : answer.at("runs")) {
      verification.runs.push_back({run.at(0).get<int>(), run.at(1).get<long long>(),
                                   run.at(2).get<std::string>(), run.at(3).get<bool>()});
    }
    return true;
  } catch (const nlohmann::json::exception&) {
    return false;
  }
}

WorkerPool::WorkerPool(std::string program, int count, int maxWaiting,
                       std::chrono::milliseconds timeout)
    : program_(std::move(program)), maxWaiting_(maxWaiting), timeout_(timeout) {
  for (int i = 0; i < count; ++i) {
    idle_.push_back(Spawn());
  }
  alive_ = count;
}

// Stops the workers in `idle_`; one lent to a running Verify is not there, so all calls must have
// returned first.
WorkerPool::~WorkerPool() {
  const std::lock_guard lock(mutex_);
  for (Worker& worker : idle_) {
    Stop(worker);
  }
}

WorkerPool::Worker WorkerPool::Spawn() {
  std::array<int, 2> ends{};
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends.data()) != 0) {
    throw std::runtime_error("cannot make a socket pair for a worker");
  }
  // The worker's end becomes its descriptor 3, the only one it inherits.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The duplicate loses the close-on-exec flag that both ends of the pair carry, which is why
  // descriptor 3 survives into the worker.
  posix_spawn_file_actions_adddup2(&actions, ends[1], 3);
  std::string fdText = "3";
  std::string flag = "--worker";
  std::array<char*, 4> argv = {program_.data(), flag.data(), fdText.data(), nullptr};
  pid_t pid = -1;
  const int spawned = posix_spawn(&pid, program_.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // With the board's copy of this end closed, a worker's death shows as end of file in ReadAll at
  // once, not after the timeout.
  close(ends[1]);
  if (spawned != 0) {
    close(ends[0]);
    throw std::runtime_error("cannot start a worker: " + program_);
  }
  return {pid, ends[0]};
}

void WorkerPool::Stop(Worker& worker) {
  if (worker.fd >= 0) {
    close(worker.fd);  // an idle worker ends on the closed socket
  }
  if (worker.pid > 0) {
    kill(worker.pid, SIGKILL);
    // Reaps the killed child, which would otherwise remain as a zombie.
    waitpid(worker.pid, nullptr, 0);
  }
  worker = {};
}

bool WorkerPool::Exchange(const Worker& worker, std::string_view game, std::string& answer) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout_;
  return WriteMessage(worker.fd, game) && ReadMessage(worker.fd, kMaxAnswerBytes, answer, deadline);
}

WorkerPool::Outcome WorkerPool::Verify(std::string_view game, Verification& verification) {
  Worker worker;
  {
    std::unique_lock lock(mutex_);
    // The limit counts only when no worker is idle: with `maxWaiting_` at 0, a call is served at
    // once or is Busy.
    if (idle_.empty() && waiting_ >= maxWaiting_) {
      return Outcome::Busy;
    }
    ++waiting_;
    // `alive_` counts idle and lent workers alike. While it is above zero a lent one may still
    // come back; at zero waiting would never end.
    freed_.wait(lock, [&] { return !idle_.empty() || alive_ == 0; });
    --waiting_;
    if (idle_.empty()) {
      return Outcome::Failed;  // every worker is gone and none could be started again
    }
    worker = idle_.back();
    idle_.pop_back();
  }
  std::string answer;
  bool good = Exchange(worker, game, answer) && DecodeVerification(answer, verification);
  if (!good) {
    // Dead, hung or confused: it is not trusted with another game.
    Stop(worker);
    try {
      worker = Spawn();
    } catch (const std::runtime_error&) {
      {
        const std::lock_guard lock(mutex_);
        --alive_;  // one worker fewer; the others go on
      }
      // Wakes all waiters, because if `alive_` has just reached zero each of them has to see it
      // and return Failed.
      freed_.notify_all();
      return Outcome::Failed;
    }
  }
  {
    const std::lock_guard lock(mutex_);
    idle_.push_back(worker);
  }
  freed_.notify_one();
  return good ? Outcome::Verified : Outcome::Failed;
}

}  // namespace veltora::board
