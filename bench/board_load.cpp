// The board's load generator: sends recorded games to one or more boards over loopback,
// from many connections at once, and reports what came back and how long each answer took.
//
//   veltora-board-load --port P [--port Q] --game FILE --requests N --connections C
//                      [--rate PER_SECOND] [--distinct K] [--first I] [--samples 1]
//
// Game i is FILE with a few inputs of its own that leave it as long: distinct games for the
// board to replay. With --distinct K the games are i mod K, so the same game
// comes again (duplicates). --rate paces the sends evenly (open loop; 0: as fast as answers
// come). Prints one JSON line: counts by status, seconds, answers a second, latency median,
// p99 and worst in ms, and the ids acknowledged by game (for the checks of bench/board.py);
// with --samples 1 every answer's time too, so that several runs' p99 can be pooled.
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <fstream>
#include <iostream>
#include <map>
#include <mutex>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Options {
  std::vector<int> ports;
  std::string game;
  long requests = 1000;
  int connections = 16;
  double rate = 0;
  long distinct = 0;
  long first = 0;
  bool samples = false;
};

// Game n: FILE, then for each decimal digit d of n a `wait (d + 1)` and a `raise frmMain`
// (no two numbers give one canonical form, and the game stays as long within 80 ms), then
// the last second and the close.
std::string GameText(const Options& options, long i) {
  const long n = options.first + (options.distinct > 0 ? i % options.distinct : i);
  std::string text = options.game;
  for (const char digit : std::to_string(n)) {
    text += "wait " + std::to_string(digit - '0' + 1) + "\nraise frmMain\n";
  }
  return text + "wait 1000\nclose Form1\n";
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  std::string gameFile;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string arg = argv[i];
    const std::string value = argv[i + 1];
    if (arg == "--port") {
      options.ports.push_back(std::stoi(value));
    } else if (arg == "--game") {
      gameFile = value;
    } else if (arg == "--requests") {
      options.requests = std::stol(value);
    } else if (arg == "--connections") {
      options.connections = std::stoi(value);
    } else if (arg == "--rate") {
      options.rate = std::stod(value);
    } else if (arg == "--distinct") {
      options.distinct = std::stol(value);
    } else if (arg == "--first") {
      options.first = std::stol(value);
    } else if (arg == "--samples") {
      options.samples = value == "1";
    } else {
      std::cerr << "veltora-board-load: unknown option " << arg << '\n';
      return 2;
    }
  }
  std::ifstream in(gameFile, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  options.game = text.str();
  if (options.ports.empty() || options.game.empty()) {
    std::cerr << "veltora-board-load: --port and --game are needed\n";
    return 2;
  }

  std::atomic<long> next = 0;
  std::atomic<long> retries = 0;
  std::mutex mutex;
  std::vector<double> latencies;
  std::map<int, long> statuses;
  std::map<long, std::vector<long long>> ids;  // game number: ids acknowledged for it
  const Clock::time_point start = Clock::now();
  std::vector<std::thread> threads;
  for (int c = 0; c < options.connections; ++c) {
    threads.emplace_back([&, c] {
      httplib::Client client("127.0.0.1", options.ports[c % options.ports.size()]);
      client.set_keep_alive(true);
      client.set_tcp_nodelay(true);
      client.set_read_timeout(60, 0);
      std::vector<double> mine;
      std::map<int, long> myStatuses;
      std::map<long, std::vector<long long>> myIds;
      for (long i = next++; i < options.requests; i = next++) {
        if (options.rate > 0) {
          std::this_thread::sleep_until(
              start + std::chrono::duration_cast<Clock::duration>(
                          std::chrono::duration<double>(static_cast<double>(i) / options.rate)));
        }
        const std::string body = GameText(options, i);
        const Clock::time_point sent = Clock::now();
        // A busy board says when to come back (503): a client does, and the time counts.
        httplib::Result result =
            client.Post("/games?name=load" + std::to_string(c), body, "text/plain");
        for (int attempt = 0; attempt < 1000 && result && result->status == 503; ++attempt) {
          ++retries;
          std::this_thread::sleep_for(std::chrono::milliseconds(5));
          result = client.Post("/games?name=load" + std::to_string(c), body, "text/plain");
        }
        mine.push_back(std::chrono::duration<double, std::milli>(Clock::now() - sent).count());
        const int status = result ? result->status : 0;
        ++myStatuses[status];
        if (status == 200 || status == 201) {
          const long n = options.distinct > 0 ? i % options.distinct : i;
          myIds[n].push_back(nlohmann::json::parse(result->body).at("id").get<long long>());
        }
      }
      const std::lock_guard lock(mutex);
      latencies.insert(latencies.end(), mine.begin(), mine.end());
      for (const auto& [status, count] : myStatuses) {
        statuses[status] += count;
      }
      for (auto& [n, got] : myIds) {
        ids[n].insert(ids[n].end(), got.begin(), got.end());
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  std::ranges::sort(latencies);
  const auto at = [&](double q) {
    return latencies.empty()
               ? 0.0
               : latencies[std::min(
                     latencies.size() - 1,
                     static_cast<std::size_t>(q * static_cast<double>(latencies.size())))];
  };
  nlohmann::json report = {{"requests", latencies.size()},
                           {"seconds", seconds},
                           {"per_second", static_cast<double>(latencies.size()) / seconds},
                           {"median_ms", at(0.5)},
                           {"p99_ms", at(0.99)},
                           {"worst_ms", latencies.empty() ? 0.0 : latencies.back()},
                           {"busy_retries", retries.load()}};
  for (const auto& [status, count] : statuses) {
    report["status"][std::to_string(status)] = count;
  }
  for (const auto& [n, got] : ids) {
    report["ids"][std::to_string(n)] = got;
  }
  if (options.samples) {
    report["samples_ms"] = latencies;
  }
  std::cout << report.dump() << '\n';
  return 0;
}
