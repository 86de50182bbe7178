// TEST-ONLY STAND-IN for the replay's in-process runs API, to be deleted once the real
// tools/replay/runs.{h,cpp} is merged. It declares the API as agreed and answers with a toy
// rule, so the board's verification path can be exercised before the real replay exists:
//   the clock moves on `wait` and `hold`; one timer event per 10 ms;
//   `click frmMain.btnstart` starts a run, the next `ok` ends it at distance elapsed / 100;
//   a run with ten more `click frmMain.Button2` than `click frmMain.Button1` is a centre run.
// Built with VELTORA_BOARD_STANDIN_MAIN it is also a program: `PROGRAM --runs FILE` prints
// the runs as `veltora-replay --runs` does, for the tests to compare the board with.
#ifndef VELTORA_BOARD_STANDIN_RUNS_H
#define VELTORA_BOARD_STANDIN_RUNS_H

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace veltora::replay {

struct FinishedRun {
  int number;
  long long distance;
  std::string ended;
  bool centre;
};
struct RunsOptions {
  std::uint64_t maxTimerEvents = 1'000'000'000;
};
struct RunsResult {
  int status = 0;
  std::string error;
  std::vector<FinishedRun> runs;
  std::uint64_t timerEvents = 0;
  std::optional<std::string> header;
};

namespace standin {

inline long long DaysFromCivil(long long y, long long m, long long d) {
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const long long yoe = y - era * 400;
  const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  return era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
}

inline std::string Later(const std::string& start, long long ms) {
  const auto num = [&](std::size_t at, std::size_t n) { return std::stoll(start.substr(at, n)); };
  long long total = (DaysFromCivil(num(0, 4), num(5, 2), num(8, 2)) * 86400 + num(11, 2) * 3600 +
                     num(14, 2) * 60 + num(17, 2)) *
                        1000 +
                    num(20, 3) + ms;
  long long days = total / 86'400'000;
  const long long secs = total % 86'400'000 / 1000;
  days += 719468;
  const long long era = days / 146097;
  const long long doe = days - era * 146097;
  const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const long long mp = (5 * doy + 2) / 153;
  const long long d = doy - (153 * mp + 2) / 5 + 1;
  const long long m = mp + (mp < 10 ? 3 : -9);
  const long long y = yoe + era * 400 + (m <= 2);
  char text[96];
  std::snprintf(text, sizeof text, "%04lld-%02lld-%02lldT%02lld:%02lld:%02lld", y, m, d,
                secs / 3600, secs / 60 % 60, secs % 60);
  return text;
}

}  // namespace standin

inline RunsResult ReplayRuns(std::string_view text, const RunsOptions& options = {}) {
  RunsResult result;
  long long now = 0;
  long long runStart = -1;
  int balance = 0;
  bool centre = false;
  int line = 0;
  for (std::size_t from = 0; from < text.size();) {
    const std::size_t end = std::min(text.find('\n', from), text.size());
    std::string l(text.substr(from, end - from));
    from = end + 1;
    ++line;
    if (!l.empty() && l.back() == '\r') {
      l.pop_back();
    }
    const std::size_t first = l.find_first_not_of(" \t");
    if (first == std::string::npos) {
      continue;
    }
    l = l.substr(first);
    char word[16] = {};
    char arg[128] = {};
    char arg2[64] = {};
    const int words = std::sscanf(l.c_str(), "%15s %127s %63s", word, arg, arg2);
    const std::string w = word;
    const std::string a = words >= 2 ? arg : "";
    if (line == 1 && w == "game" && words == 3) {
      result.header = arg2;
      continue;
    }
    if (w == "wait" || w == "hold") {
      now += std::stoll(a);
      result.timerEvents = static_cast<std::uint64_t>(now / 10);
      if (result.timerEvents > options.maxTimerEvents) {
        result.status = 1;
        result.error = std::to_string(line) + ": the replay passed its limit of timer events";
        result.runs.clear();
        return result;
      }
    } else if (w == "click" && a == "frmMain.btnstart" && runStart < 0) {
      runStart = now;
      balance = 0;
      centre = false;
    } else if (w == "click" && (a == "frmMain.Button1" || a == "frmMain.Button2")) {
      balance += a == "frmMain.Button2" ? 1 : -1;
      centre = centre || balance >= 10;
    } else if (w == "ok" && runStart >= 0) {
      result.runs.push_back({static_cast<int>(result.runs.size()) + 1, (now - runStart) / 100,
                             standin::Later(result.header.value_or("2026-01-01T00:00:00.000"), now),
                             centre});
      runStart = -1;
    } else if (w == "close" && a == "Form1") {
      break;
    } else if (w != "click" && w != "close" && w != "raise" && w != "ok" && w != "set" &&
               w != "dump") {
      result.status = 2;
      result.error = std::to_string(line) + ": unknown command";
      result.runs.clear();
      return result;
    }
  }
  return result;
}

}  // namespace veltora::replay

#endif  // VELTORA_BOARD_STANDIN_RUNS_H

#ifdef VELTORA_BOARD_STANDIN_MAIN
#include <fstream>
#include <iostream>
#include <sstream>
int main(int argc, char** argv) {
  if (argc != 3) {
    return 2;
  }
  std::ifstream in(argv[2], std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  const auto result = veltora::replay::ReplayRuns(text.str());
  if (result.status != 0) {
    std::cerr << result.error << '\n';
    return result.status;
  }
  for (const auto& run : result.runs) {
    std::cout << run.number << ' ' << run.distance << ' ' << run.ended
              << (run.centre ? " centre" : "") << '\n';
  }
  return 0;
}
#endif
