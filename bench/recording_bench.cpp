// A recorded game: how big it is and how fast --runs reads it. A ten-minute game of 2 000
// inputs is played headless with the recorder on, once with every wake-up on time and once
// with some of them late; the counters give the sizes, the timings --runs beside the plain
// replay of the same file (the anchor).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <random>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "bench/late_wake_game.h"
#include "tools/replay/runs.h"
#include "tools/replay/tool.h"

namespace {

using veltora::late_wake::ScriptedGame;

// A player who does one thing every 300 ms, whatever the screen, for ten minutes: 2 000
// inputs; a wake-up is late by 1 to 9 ms in `latePercent` of them.
class TenMinuteGame {
 public:
  TenMinuteGame(int latePercent, std::uint32_t seed, bool recorded = true)
      : game_(
            veltora::late_wake::InputsEvery(300, 300, 600'000), veltora::late_wake::Racer(),
            [latePercent, random = std::mt19937(seed)](int, vcl::Millis) mutable {
              const bool late = std::uniform_int_distribution<int>(0, 99)(random) < latePercent;
              return late ? vcl::Millis{std::uniform_int_distribution<int>(1, 9)(random)} : 0;
            },
            recorded) {}
  std::string Record() { return game_.Record(); }
  int Inputs() const { return game_.Inputs(); }
  int LateWakes() const { return game_.LateWakes(); }

 private:
  ScriptedGame game_;
};

struct Recorded {
  std::string text;
  int inputs = 0;
  int lateWakes = 0;
};

const Recorded& GameOf(int latePercent) {
  static std::vector<std::optional<Recorded>> made(101);
  auto& game = made[static_cast<std::size_t>(latePercent)];
  if (!game) {
    TenMinuteGame play(latePercent, 19);
    std::string text = play.Record();
    game = Recorded{std::move(text), play.Inputs(), play.LateWakes()};
  }
  return *game;
}

// Its size, and what the late wake-ups added to it: the same player at the same instants
// with every wake-up on time.
void BM_RecordedTenMinuteGameSize(benchmark::State& state) {
  const Recorded& onTime = GameOf(0);
  const Recorded& late = GameOf(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(late.text.size());
  }
  state.counters["bytes"] = static_cast<double>(late.text.size());
  state.counters["inputs"] = late.inputs;
  state.counters["late_wakes"] = late.lateWakes;
  if (late.lateWakes > 0) {
    state.counters["bytes_per_late_wake"] =
        static_cast<double>(late.text.size() - onTime.text.size()) / late.lateWakes;
  }
}
BENCHMARK(BM_RecordedTenMinuteGameSize)->Arg(0)->Arg(1)->Arg(10)->Iterations(1);

// What recording costs while the game is played: the same ten minutes (some 54 000 ticks and
// 2 000 inputs, the game's own handlers included) with the recorder on and, the anchor, off.
void BM_PlayTenMinuteGame(benchmark::State& state) {
  const bool recorded = state.range(0) != 0;
  for (auto _ : state) {
    TenMinuteGame play(0, 19, recorded);
    benchmark::DoNotOptimize(play.Record());
  }
}
BENCHMARK(BM_PlayTenMinuteGame)->ArgName("recorded")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// What one late wake-up adds to a recording, against the same game with it on time, for
// each shape of LateWakeCases.
void BM_LateWakeBytes(benchmark::State& state, const veltora::late_wake::LateWakeCase& c) {
  veltora::late_wake::LateWakeCost cost;
  for (auto _ : state) {
    cost = veltora::late_wake::Measure(c);
  }
  state.counters["bytes_added"] = static_cast<double>(cost.Added());
  state.counters["whole_file_added"] = static_cast<double>(cost.WholeAdded());
  state.counters["late_wakes"] = cost.lateWakes;
}
const bool kLateWakeCasesRegistered = [] {
  for (const auto& c : veltora::late_wake::LateWakeCases()) {
    benchmark::RegisterBenchmark(("BM_LateWakeBytes/" + c.name).c_str(), BM_LateWakeBytes, c)
        ->Iterations(1);
  }
  return true;
}();

// The same over the wake-ups of the ten-minute game: every `stride`th of them made late by
// state.range(0) ms, one a game, each game against the one with every wake-up on time. The
// distribution (median, p99, worst, the share above 16 bytes) is over the wake-ups sampled.
void BM_LateWakeBytesInTenMinuteGame(benchmark::State& state) {
  constexpr int kStride = 97;
  const vcl::Millis late = state.range(0);
  const std::string& onTime = GameOf(0).text;
  std::vector<long long> added;
  for (auto _ : state) {
    added.clear();
    for (int wake = 0;; wake += kStride) {
      ScriptedGame game(veltora::late_wake::InputsEvery(300, 300, 600'000),
                        veltora::late_wake::Racer(),
                        [wake, late](int w, vcl::Millis) { return w == wake ? late : 0; });
      const std::string text = game.Record();
      if (game.LateWakes() == 0) {
        break;  // past the last wake-up
      }
      added.push_back(veltora::late_wake::LateWakeCost{onTime, text, 1, game.EndState()}.Added());
      // LATE_WAKE_KEEP=PREFIX keeps the recordings above 16 bytes, to see what they added.
      if (added.back() > 16 && std::getenv("LATE_WAKE_KEEP") != nullptr) {
        std::ofstream(std::string(std::getenv("LATE_WAKE_KEEP")) + std::to_string(late) + "-" +
                      std::to_string(wake))
            << text;
        std::ofstream(std::string(std::getenv("LATE_WAKE_KEEP")) + "on-time") << onTime;
      }
    }
  }
  std::sort(added.begin(), added.end());
  const auto at = [&added](double share) {
    return static_cast<double>(
        added[static_cast<std::size_t>(share * static_cast<double>(added.size() - 1))]);
  };
  state.counters["sampled"] = static_cast<double>(added.size());
  state.counters["least"] = at(0);
  state.counters["median"] = at(0.5);
  state.counters["p99"] = at(0.99);
  state.counters["worst"] = at(1);
  state.counters["over_16"] = static_cast<double>(
      std::count_if(added.begin(), added.end(), [](long long n) { return n > 16; }));
}
BENCHMARK(BM_LateWakeBytesInTenMinuteGame)
    ->ArgName("late_ms")
    ->Arg(1)
    ->Arg(50)
    ->Arg(999)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

class NullBuffer : public std::streambuf {
 protected:
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
};

// --runs on the ten-minute game, in process as the board calls it.
void BM_RunsOfTenMinuteGame(benchmark::State& state) {
  const Recorded& game = GameOf(0);
  std::size_t runs = 0;
  for (auto _ : state) {
    const auto result = veltora::replay::ReplayRuns(game.text);
    if (result.status != 0) {
      state.SkipWithError(result.error.c_str());
      break;
    }
    runs = result.runs.size();
  }
  state.counters["runs"] = static_cast<double>(runs);
}
BENCHMARK(BM_RunsOfTenMinuteGame)->Unit(benchmark::kMillisecond);

// The anchor: the plain replay of the same file, its dumps thrown away (it has none).
void BM_ReplayOfTenMinuteGame(benchmark::State& state) {
  const Recorded& game = GameOf(0);
  NullBuffer sink;
  std::ostream out(&sink);
  std::ostringstream err;
  const std::vector<std::string> args{"-"};
  for (auto _ : state) {
    std::istringstream in(game.text);
    if (veltora::replay::RunTool(args, in, out, err, veltora::RunGame) != 0) {
      state.SkipWithError("the replay failed");
      break;
    }
  }
}
BENCHMARK(BM_ReplayOfTenMinuteGame)->Unit(benchmark::kMillisecond);

}  // namespace
