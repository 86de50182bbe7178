// The anchor for the board's throughput: the same recorded game replayed by ReplayRuns alone,
// in one process, as fast as it goes (what veltora-replay --runs does, without its start-up).
//   veltora-board-anchor FILE SECONDS  ->  {"games_per_second": ...}
#include <chrono>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "tools/replay/runs.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: veltora-board-anchor FILE SECONDS\n";
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const std::string game = text.str() + "wait 1000\nclose Form1\n";
  const double seconds = std::stod(argv[2]);
  veltora::replay::RunsOptions options;
  options.maxTimerEvents = 20'000'000;
  long games = 0;
  const auto start = std::chrono::steady_clock::now();
  double elapsed = 0;
  std::uint64_t events = 0;
  while (elapsed < seconds) {
    const auto result = veltora::replay::ReplayRuns(game, options);
    if (result.status != 0 || result.runs.empty()) {
      std::cerr << "the game does not replay to a run: " << result.error << '\n';
      return 1;
    }
    events = result.timerEvents;
    ++games;
    elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  std::cout << "{\"games_per_second\": " << static_cast<double>(games) / elapsed
            << ", \"timer_events\": " << events << "}\n";
  return 0;
}
