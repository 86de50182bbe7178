// Replaying must run far faster than the game's own time: virtual seconds per real second.
#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "app/startup.h"
#include "tools/replay/dump.h"
#include "tools/replay/tool.h"
#include "vcl/application.h"
#include "vcl/headless/headless_backend.h"

namespace {

// Takes the dumps and throws them away.
class NullBuffer : public std::streambuf {
 protected:
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
};

// One whole replay per iteration, start-up and the final dump included.
void Replay(benchmark::State& state, const std::string& script, double virtualSeconds) {
  NullBuffer sink;
  std::ostream out(&sink);
  std::ostringstream err;
  const std::vector<std::string> args{"-"};
  for (auto _ : state) {
    std::istringstream in(script);
    const int status = veltora::replay::RunTool(args, in, out, err, veltora::RunGame);
    if (status != 0) {
      state.SkipWithError("the replay failed");
      break;
    }
  }
  state.counters["virtual_s_per_s"] =
      benchmark::Counter(virtualSeconds, benchmark::Counter::kIsIterationInvariantRate);
}

// An hour on the title screen: 7200 ticks, each recolouring the 62 frame squares.
void BM_ReplayTitleHour(benchmark::State& state) {
  Replay(state, "wait 3600000\ndump\n", 3600);
}
BENCHMARK(BM_ReplayTitleHour)->Unit(benchmark::kMillisecond);

// An hour of one race that never ends: the centre-star mode (eight presses of "→") runs
// every game timer at its fastest pace with no star to hit.
void BM_ReplayRaceHour(benchmark::State& state) {
  std::string script = "click Form1.Button1\nclick frmMain.btnstart\n";
  for (int i = 0; i < 8; ++i) {
    script += "click frmMain.Button2\n";
  }
  script += "wait 3600000\ndump\n";
  Replay(state, script, 3600);
}
BENCHMARK(BM_ReplayRaceHour)->Unit(benchmark::kMillisecond);

// A long script of play as a player's hands make it: into the race, then steering presses
// and short waits in a random mix, a dump at the end.
std::string LongScript(int lines) {
  std::string script = "click Form1.Button1\nclick frmMain.btnstart\n";
  const char* const moves[] = {"click frmMain.Button1\n", "click frmMain.Button2\n", "wait 50\n",
                               "wait 100\n"};
  std::minstd_rand pick(1);
  for (int i = 2; i < lines - 1; ++i) {
    script += moves[pick() % 4];
  }
  return script + "dump\n";
}

// The replay tool's peak memory for a script of 360 000 lines: the real program run as a
// process of its own, its peak resident size as the kernel counts it when it ends. Started
// through veltora-peak-memory: a child of this grown process would be counted with its size.
void BM_ReplayMemory360kLines(benchmark::State& state) {
  constexpr int kLines = 360'000;
  char path[] = "/tmp/veltora-bench-script-XXXXXX";
  const int fd = mkstemp(path);
  const std::string script = LongScript(kLines);
  if (fd < 0 || write(fd, script.data(), script.size()) != static_cast<ssize_t>(script.size())) {
    state.SkipWithError("cannot write the script");
    return;
  }
  close(fd);
  long peakKiB = 0;
  for (auto _ : state) {
    int report[2];
    if (pipe(report) != 0) {
      state.SkipWithError("no pipe");
      break;
    }
    const pid_t child = fork();
    if (child == 0) {
      close(report[0]);
      dup2(report[1], STDERR_FILENO);
      freopen("/dev/null", "w", stdout);
      execl(VELTORA_PEAK_MEMORY_BINARY, "veltora-peak-memory", VELTORA_REPLAY_BINARY, "--start",
            "2026-07-04T12:00:00", path, static_cast<char*>(nullptr));
      _exit(127);
    }
    close(report[1]);
    std::string said;
    char chunk[256];
    for (ssize_t got; (got = read(report[0], chunk, sizeof chunk)) > 0;) {
      said.append(chunk, static_cast<std::size_t>(got));
    }
    close(report[0]);
    int status = 0;
    const std::size_t at = said.rfind("peak_kib ");
    if (child < 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0 || at == std::string::npos) {
      state.SkipWithError("the replay failed");
      break;
    }
    peakKiB = std::max(peakKiB, std::stol(said.substr(at + 9)));
  }
  unlink(path);
  state.counters["peak_MiB"] = static_cast<double>(peakKiB) / 1024;
  state.counters["script_MiB"] = static_cast<double>(script.size()) / (1024 * 1024);
}
BENCHMARK(BM_ReplayMemory360kLines)->Unit(benchmark::kMillisecond)->Iterations(3);

// One `dump` of the whole game once its keys are known (the runner finds them once).
void BM_DumpText(benchmark::State& state) {
  vcl::headless::HeadlessBackend backend;
  vcl::TApplication app(backend);
  backend.onRun = [&] {
    const veltora::replay::StateDump dump(app);
    for (auto _ : state) {
      benchmark::DoNotOptimize(dump.Text(backend.Now()));
    }
  };
  veltora::RunGame();
}
BENCHMARK(BM_DumpText)->Unit(benchmark::kMicrosecond);

}  // namespace
