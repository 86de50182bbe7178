/*
 * Runs a replay script either inside the test process, through string streams, or as a separate
 * program whose standard streams are set up before it starts. Both ways fill the same Result, and
 * the printed text can then be split into dumps. The in-process helpers all end in Replay, the
 * helpers for the executable in RunProgram. Input, captured output and script files for the
 * executable share one temporary folder, made on first use and kept until the process exits.
 */
#include "support.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "app/startup.h"
#include "probe.h"

extern char** environ;

namespace replay_test {
namespace {

// A fresh folder for the test program's files, removed when the program ends.
class TempFolderOwner {
 public:
  TempFolderOwner() {
    std::string pattern = (std::filesystem::temp_directory_path() / "replay-test-XXXXXX").string();
    // mkdtemp replaces the six X's in place, so the pattern holds the real folder name only after
    // this call.
    if (mkdtemp(pattern.data()) == nullptr) {
      throw std::runtime_error("mkdtemp failed");
    }
    path_ = pattern;
  }
  ~TempFolderOwner() {
    // With an error code, a failed removal is reported there instead of thrown out of the
    // destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

const std::filesystem::path& TempFolder() {
  static const TempFolderOwner owner;
  return owner.Path();
}

// A file that cannot be opened reads as an empty string.
std::string ReadAll(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace

Result Replay(const std::string& script, const veltora::replay::StartUp& startUp,
              std::vector<std::string> args, veltora::replay::RunLimits limits) {
  std::istringstream in(script);
  std::ostringstream out;
  std::ostringstream err;
  Result result;
  result.status = veltora::replay::RunTool(args, in, out, err, startUp, {}, limits);
  result.out = out.str();
  result.err = err.str();
  return result;
}

Result ReplayGame(const std::string& script, std::vector<std::string> args) {
  return Replay(script, veltora::RunGame, std::move(args));
}

Result ReplayProbe(const std::string& script, std::vector<std::string> args,
                   veltora::replay::RunLimits limits) {
  return Replay(script, ProbeStartUp, std::move(args), limits);
}

std::string ProbeLog(const std::string& script, std::vector<std::string> args) {
  // The script must end in a newline or be empty, otherwise "dump" would join its last line. The
  // added dump is the last one printed, hence back() below.
  const auto result = ReplayProbe(script + "dump\n", std::move(args));
  EXPECT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.err, "");
  const auto dumps = ParseDumps(result.out);
  return dumps.empty() ? "<no dump>" : dumps.back().keys.at("Probe.log.Text");
}

std::string WriteTempFile(const std::string& name, const std::string& content) {
  const std::filesystem::path path = TempFolder() / name;
  // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
  // file before its path is handed out. An existing file of that name is overwritten.
  std::ofstream(path, std::ios::binary) << content;
  return path.string();
}

Result RunExecutable(const std::vector<std::string>& args, const std::string& input) {
  return RunExecutableWith(args, Stream::File, Stream::File, input);
}

namespace {

// `argv` started with the given streams, waited for.
Result RunProgram(std::vector<std::string> argv, Stream in, Stream out, const std::string& input) {
  static int runs = 0;
  // The counter gives each run its own files, such as run1.in, run1.out and run1.err, so a later
  // run does not overwrite an earlier one's.
  const std::string stem = "run" + std::to_string(++runs);
  const std::string inPath = WriteTempFile(stem + ".in", input);
  const std::string outPath = (TempFolder() / (stem + ".out")).string();
  const std::string errPath = (TempFolder() / (stem + ".err")).string();

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  switch (in) {
    case Stream::Closed:
      posix_spawn_file_actions_addclose(&actions, 0);
      break;
    case Stream::Directory:
      posix_spawn_file_actions_addopen(&actions, 0, "/", O_RDONLY, 0);
      break;
    default:
      posix_spawn_file_actions_addopen(&actions, 0, inPath.c_str(), O_RDONLY, 0);
      break;
  }
  int pipeEnds[2] = {-1, -1};
  switch (out) {
    case Stream::Closed:
      posix_spawn_file_actions_addclose(&actions, 1);
      break;
    case Stream::Full:
      posix_spawn_file_actions_addopen(&actions, 1, "/dev/full", O_WRONLY, 0);
      break;
    case Stream::BrokenPipe:
      if (pipe(pipeEnds) != 0) {
        throw std::runtime_error("pipe failed");
      }
      // With the read end closed before the start, the pipe has no reader and the program's writes
      // to it fail.
      close(pipeEnds[0]);
      posix_spawn_file_actions_adddup2(&actions, pipeEnds[1], 1);
      posix_spawn_file_actions_addclose(&actions, pipeEnds[1]);
      break;
    default:
      posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                       0600);
      break;
  }
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0600);
  // The pointers lead into argv's own strings, so argv must stay unchanged until the program has
  // started. The closing null marks the end of the list.
  std::vector<char*> cargs;
  for (std::string& arg : argv) {
    cargs.push_back(arg.data());
  }
  cargs.push_back(nullptr);
  // An ignored signal stays ignored in the program started.
  const auto savedPipeAction = std::signal(SIGPIPE, out == Stream::BrokenPipe ? SIG_IGN : SIG_DFL);
  pid_t pid = 0;
  const int spawned = posix_spawn(&pid, cargs[0], &actions, nullptr, cargs.data(), environ);
  std::signal(SIGPIPE, savedPipeAction);
  posix_spawn_file_actions_destroy(&actions);
  // The program has its own copy by now. The end stays -1 when no pipe was made.
  if (pipeEnds[1] >= 0) {
    close(pipeEnds[1]);
  }
  // Checked only after the signal action is restored and the descriptors are released, so the
  // throw skips none of that.
  if (spawned != 0) {
    throw std::runtime_error("cannot start " + argv[0]);
  }
  int wstatus = 0;
  // Blocks until the program ends, so its output is complete before the files are read.
  waitpid(pid, &wstatus, 0);
  Result result;
  // An exit with 2 gives status 2 and signal 0; an end by signal 9 gives status -1 and signal 9.
  result.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  result.signal = WIFSIGNALED(wstatus) ? WTERMSIG(wstatus) : 0;
  result.out = out == Stream::File ? ReadAll(outPath) : "";
  result.err = ReadAll(errPath);
  return result;
}

}  // namespace

Result RunExecutableWith(const std::vector<std::string>& args, Stream in, Stream out,
                         const std::string& input) {
  std::vector<std::string> argv{VELTORA_REPLAY_EXECUTABLE};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProgram(std::move(argv), in, out, input);
}

Result RunExecutableVia(const std::string& shell, const std::vector<std::string>& args,
                        const std::string& input) {
  // The shell receives the arguments as separate words after its command text, so they need no
  // quoting here.
  std::vector<std::string> argv{"/bin/sh", "-c", shell, VELTORA_REPLAY_EXECUTABLE};
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProgram(std::move(argv), Stream::File, Stream::File, input);
}

std::vector<Dump> ParseDumps(const std::string& out) {
  std::vector<Dump> dumps;
  std::istringstream in(out);
  std::string line;
  while (std::getline(in, line)) {
    // Searching backwards from position 0 can match only at the start, which makes this a prefix
    // test.
    if (line.rfind("--- ", 0) == 0) {
      dumps.push_back({line, {}, {}});
      continue;
    }
    if (dumps.empty()) {
      throw std::runtime_error("a dump line before any header: " + line);
    }
    dumps.back().lines.push_back(line);
    // Only the first equals sign splits: "a=b=c" gives key "a" and value "b=c". A line without one
    // becomes a key with an empty value. If a key repeats within a dump, the last value stays in
    // keys, while lines keeps every line.
    const std::size_t eq = line.find('=');
    dumps.back().keys[line.substr(0, eq)] = eq == std::string::npos ? "" : line.substr(eq + 1);
  }
  return dumps;
}

}  // namespace replay_test
