// Replaying must run far faster than the game's own time: virtual seconds per real second.
#include <benchmark/benchmark.h>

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
