// The best-runs window over 10 000 kept games: opened through the store's index (the target:
// under 100 ms), beside the anchor every opening pays whatever the index, listing the games
// folder and reading each file's size and time. Each benchmark also reports the p99 and the
// worst of every sample it took, pooled over repetitions.
#include <benchmark/benchmark.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "app/best_runs.h"
#include "app/game_store.h"
#include "vcl/headless/headless_backend.h"
#include "vcl/vcl.h"

namespace fs = std::filesystem;

namespace {

constexpr int kGames = 10'000;

// A finished game of three runs, some 2 KB as the recorder writes them.
std::string GameText(int number) {
  std::string text = "game 1.0.0.0 2026-12-26T14:03:07.250+09:00\nwait 1200\nclick Form1.Button1\n";
  for (int run = 0; run < 3; ++run) {
    text += "click frmMain.btnstart\n";
    for (int step = 0; step < 30; ++step) {
      text += "wait " + std::to_string(100 + (number * 31 + step * 7) % 600) +
              "\nclick frmMain.Button" + (step % 2 == 0 ? "1" : "2") + "\n";
    }
    text += "ok\nwait 2000\nclick frmkiroku.btnmodoru\n";
  }
  return text + "close Form1\n";
}

// Stands in for the replay helper while the index is first built: the benchmark measures the
// opening that follows, which replays nothing.
veltora::FoundRuns FakeRuns(std::string_view text) {
  veltora::FoundRuns found;
  const auto distance = static_cast<long long>(text.size() % 997);
  for (int run = 0; run < 3; ++run) {
    found.runs.push_back(
        {distance + run * 13, "2026-12-26T14:0" + std::to_string(4 + run) + ":00", run == 1});
  }
  return found;
}

// 10 000 games in a folder of their own, their index built once.
const fs::path& Games() {
  static const fs::path folder = [] {
    std::string pattern = (fs::temp_directory_path() / "veltora-store-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::abort();
    }
    const fs::path games = fs::path(pattern) / "games";
    fs::create_directories(games);
    for (int i = 0; i < kGames; ++i) {
      std::ofstream(games / ("g" + std::to_string(i) + ".game"), std::ios::binary) << GameText(i);
    }
    std::ostringstream warnings;
    veltora::BestRuns(games, veltora::IndexOf(games), FakeRuns, warnings);
    std::atexit([] { fs::remove_all(folder.parent_path()); });
    return games;
  }();
  return folder;
}

// Every sample of each benchmark, pooled over its repetitions.
std::map<std::string, std::vector<double>>& Samples() {
  static std::map<std::string, std::vector<double>> samples;
  return samples;
}

template <class Body>
void Measure(benchmark::State& state, const std::string& name, const Body& body) {
  std::vector<double>& samples = Samples()[name];
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    body();
    samples.push_back(
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
            .count());
  }
  std::vector<double> sorted = samples;
  std::sort(sorted.begin(), sorted.end());
  state.counters["p99_ms"] = sorted[std::min(sorted.size() - 1, sorted.size() * 99 / 100)];
  state.counters["worst_ms"] = sorted.back();
}

// The anchor: the folder listed and each file's size and time read, as any opening must.
void BM_ListGamesFolder(benchmark::State& state) {
  const fs::path& games = Games();
  Measure(state, "list", [&games] {
    std::size_t total = 0;
    for (const auto& entry : fs::directory_iterator(games)) {
      struct stat info {};
      if (::lstat(entry.path().c_str(), &info) == 0) {
        total += static_cast<std::size_t>(info.st_size);
      }
    }
    benchmark::DoNotOptimize(total);
  });
}
BENCHMARK(BM_ListGamesFolder)->Unit(benchmark::kMillisecond);

// The ten best through a fresh index: what opening the window reads.
void BM_BestRunsFromIndex(benchmark::State& state) {
  const fs::path& games = Games();
  Measure(state, "index", [&games] {
    std::ostringstream warnings;
    benchmark::DoNotOptimize(veltora::BestRuns(games, veltora::IndexOf(games), FakeRuns, warnings));
  });
}
BENCHMARK(BM_BestRunsFromIndex)->Unit(benchmark::kMillisecond);

// The whole opening of the window: the index read, the list filled, the window shown.
void BM_OpenBestRunsWindow(benchmark::State& state) {
  const fs::path& games = Games();
  vcl::headless::HeadlessBackend backend;
  vcl::TApplication app(backend);
  Measure(state, "window", [&games] {
    std::ostringstream warnings;
    Tfrmbest& window = veltora::OpenBestRuns(games, FakeRuns, {}, warnings);
    benchmark::DoNotOptimize(window.lstkiroku->Items.get().size());
    window.Hide();
  });
}
BENCHMARK(BM_OpenBestRunsWindow)->Unit(benchmark::kMillisecond);

}  // namespace
