/*
 * Runs both ends of a pipe conversation that finds the finished runs of recorded games. RunsHelper
 * starts the child on demand, sends it a game's text after its byte count, and reads until the
 * line holding a single dot; ServeRuns, in the child, replays each text and writes that answer.
 * The child and its two pipe ends live from one request to the next, and a failed exchange drops
 * all three together, so that the next request starts afresh.
 */
#include "app/runs_helper.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <istream>
#include <ostream>
#include <utility>

#include "tools/replay/runs.h"

extern char** environ;  // NOLINT(readability-redundant-declaration): POSIX declares it nowhere

namespace veltora {
namespace {

// The largest game a request may carry: a recorded evening is far below it.
constexpr std::size_t kMaxGameBytes = 64u << 20;

// The answer is split at newlines, so a line break inside an error text would be taken for the
// start of another answer line.
std::string OneLine(std::string text) {
  for (char& c : text) {
    if (c == '\n' || c == '\r') {
      c = ' ';
    }
  }
  return text;
}

}  // namespace

int ServeRuns(std::istream& in, std::ostream& out) {
  std::string length;
  std::string text;
  while (std::getline(in, length)) {
    std::size_t bytes = 0;
    const auto [end, error] = std::from_chars(length.data(), length.data() + length.size(), bytes);
    // The number must fill the whole line: "12x" stops short of its end and an empty line holds no
    // number, and both end the helper with 2. The limit is checked before the buffer is sized.
    if (error != std::errc() || end != length.data() + length.size() || bytes > kMaxGameBytes) {
      return 2;
    }
    text.resize(bytes);
    if (!in.read(text.data(), static_cast<std::streamsize>(bytes))) {
      return 2;
    }
    const replay::RunsResult result =
        replay::ReplayRuns(text, {replay::kMaxTimerEventsOfAKeptGame});
    out << "status " << result.status << ' ' << OneLine(result.error) << '\n';
    for (const replay::FinishedRun& run : result.runs) {
      out << "run " << run.distance << ' ' << run.ended << ' ' << (run.centre ? 1 : 0) << '\n';
    }
    out << ".\n";
    // The game's side blocks until it has seen the dot line; left in the buffer, the answer would
    // keep both processes waiting for each other.
    out.flush();
  }
  return 0;
}

RunsHelper::RunsHelper(std::string program) : program_(std::move(program)) {}

RunsHelper::~RunsHelper() {
  Stop();
}

// `down` carries requests to the child and `up` its answers; index 0 is the reading end of each.
// The members take the two kept ends only once the spawn has succeeded.
bool RunsHelper::Start() {
  std::array<int, 2> down{-1, -1};
  std::array<int, 2> up{-1, -1};
  // Close-on-exec keeps the child from inheriting the writing end of its own input, which would
  // stop it from ever seeing that input end. The copies that adddup2 makes on standard input and
  // output do not carry the flag, so they stay open.
  if (::pipe2(down.data(), O_CLOEXEC) != 0) {
    return false;
  }
  if (::pipe2(up.data(), O_CLOEXEC) != 0) {
    ::close(down[0]);
    ::close(down[1]);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, down[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, up[1], STDOUT_FILENO);
  std::string option(kListRunsOption);
  std::array<char*, 3> argv{program_.data(), option.data(), nullptr};
  const int spawned =
      ::posix_spawn(&child_, program_.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(down[0]);
  ::close(up[1]);
  if (spawned != 0) {
    child_ = -1;
    ::close(down[1]);
    ::close(up[0]);
    return false;
  }
  toChild_ = down[1];
  fromChild_ = up[0];
  return true;
}

// The pipes are closed before the wait: a helper waiting for a request would otherwise never exit,
// and waitpid would block for good. Each member is reset, so a second call does nothing.
void RunsHelper::Stop() {
  if (toChild_ >= 0) {
    ::close(toChild_);  // the helper's input ends: it ends
    toChild_ = -1;
  }
  if (fromChild_ >= 0) {
    ::close(fromChild_);
    fromChild_ = -1;
  }
  if (child_ > 0) {
    int status = 0;
    while (::waitpid(child_, &status, 0) < 0 && errno == EINTR) {
    }
    child_ = -1;
  }
  // Left-over bytes of this helper must not be read as the start of the next one's answer.
  pending_.clear();
}

FoundRuns RunsHelper::operator()(std::string_view text) {
  FoundRuns found;
  found.status = -1;
  if (child_ < 0 && !Start()) {
    found.error = "the replay helper did not start";
    return found;
  }
  // A helper that died must not take the game with it.
  struct sigaction ignore {};
  struct sigaction previous {};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &previous);
  // The text "game\n" goes out as "5\ngame\n": the count lets it hold newlines of its own.
  const std::string request = std::to_string(text.size()) + '\n' + std::string(text);
  bool sent = WriteFully(toChild_, request) == 0;
  ::sigaction(SIGPIPE, &previous, nullptr);
  // The answer, up to its "." line.
  std::size_t end = std::string::npos;
  // The search runs over all the bytes gathered, since the end mark may be split between two
  // reads.
  while (sent && (end = pending_.find("\n.\n")) == std::string::npos) {
    std::array<char, 4096> buffer{};
    const ssize_t n = ::read(fromChild_, buffer.data(), buffer.size());
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n <= 0) {
      sent = false;
      break;
    }
    pending_.append(buffer.data(), static_cast<std::size_t>(n));
  }
  if (!sent) {
    Stop();
    found.error = "the replay helper stopped";
    return found;
  }
  // `end` is the newline before the dot. For "status 0 \n.\n" it is 9: the answer keeps 10 bytes,
  // its last newline included, so each line below has one to find, and 12 bytes are dropped.
  const std::string answer = pending_.substr(0, end + 1);
  pending_.erase(0, end + 3);
  // "status N ERROR", then the runs.
  std::size_t from = 0;
  while (from < answer.size()) {
    const std::size_t newline = answer.find('\n', from);
    const std::string_view line(answer.data() + from, newline - from);
    from = newline + 1;
    if (line.starts_with("status ")) {
      const std::string_view rest2 = line.substr(7);
      // Stops at the space after the number; without a readable number the status stays -1.
      std::from_chars(rest2.data(), rest2.data() + rest2.size(), found.status);
      const std::size_t space = rest2.find(' ');
      found.error = space == std::string_view::npos ? "" : std::string(rest2.substr(space + 1));
    } else if (line.starts_with("run ")) {
      FoundRun run;
      const std::string_view fields = line.substr(4);
      const std::size_t first = fields.find(' ');
      const std::size_t second = fields.find(' ', first + 1);
      if (first == std::string_view::npos || second == std::string_view::npos) {
        continue;
      }
      std::from_chars(fields.data(), fields.data() + first, run.distance);
      // In "1200 x 1" the spaces are at 4 and 6, so this takes the one character between them.
      run.ended = std::string(fields.substr(first + 1, second - first - 1));
      run.centre = fields.substr(second + 1) == "1";
      found.runs.push_back(std::move(run));
    }
  }
  return found;
}

}  // namespace veltora
