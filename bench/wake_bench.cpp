// How late the real clock's wake-up (vcl/qt/precise_wake.h: a timerfd a little early, the
// rest waited out or slept) comes, against the plain code: a timerfd armed at the deadline itself,
// watched by the same event loop. Each iteration waits once for each, in turn, for a deadline
// 50 ms on, as the race's fastest pace does; the counters are the lateness in microseconds,
// median and p99 over every wake-up, and the GUI thread's own CPU time from arming to the
// wake-up, mean over every wake-up: what each way costs the game per instant (the time per
// iteration is only the two waits).
#include <benchmark/benchmark.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QSocketNotifier>
#include <algorithm>
#include <cstdint>
#include <ctime>
#include <numeric>
#include <vector>

#include "bench/pace_log.h"
#include "vcl/qt/precise_wake.h"

namespace {

constexpr std::int64_t kPaceNanos = 50'000'000;

// The plain wake-up: the timerfd goes off at the deadline and the loop hands it over.
class PlainWake {
 public:
  explicit PlainWake(std::function<void()> onWake)
      : fd_(timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC)),
        notifier_(fd_, QSocketNotifier::Read),
        onWake_(std::move(onWake)) {
    QObject::connect(&notifier_, &QSocketNotifier::activated, [this] {
      std::uint64_t expirations = 0;
      if (read(fd_, &expirations, sizeof expirations) == sizeof expirations) {
        onWake_();
      }
    });
  }
  ~PlainWake() { close(fd_); }
  PlainWake(const PlainWake&) = delete;
  PlainWake& operator=(const PlainWake&) = delete;
  void ArmAt(std::int64_t deadline) {
    itimerspec at{};
    at.it_value.tv_sec = static_cast<time_t>(deadline / 1'000'000'000);
    at.it_value.tv_nsec = static_cast<long>(deadline % 1'000'000'000);
    timerfd_settime(fd_, TFD_TIMER_ABSTIME, &at, nullptr);
  }

 private:
  int fd_;
  QSocketNotifier notifier_;
  std::function<void()> onWake_;
};

// The calling thread's CPU time so far, in microseconds.
double ThreadCpuMicros() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

double Mean(const std::vector<double>& values) {
  return values.empty() ? 0.0
                        : std::accumulate(values.begin(), values.end(), 0.0) /
                              static_cast<double>(values.size());
}

double Percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  return values.empty()
             ? 0.0
             : values[std::min(
                   values.size() - 1,
                   static_cast<std::size_t>(p / 100 * static_cast<double>(values.size())))];
}

void BM_WakeLateness_EarlyTimerfdAndSleep_VsPlainTimerfd(benchmark::State& state) {
  static int argc = 1;
  static char name[] = "veltora-wake-bench";
  static char* argv[] = {name, nullptr};
  static QCoreApplication app(argc, argv);
  QEventLoop loop;
  std::int64_t deadline = 0;
  std::vector<double> early;
  std::vector<double> plain;
  std::vector<double> earlyCpu;
  std::vector<double> plainCpu;
  std::vector<double>* into = nullptr;
  std::vector<double>* cpuInto = nullptr;
  double cpuAtArm = 0;
  auto woken = [&] {
    into->push_back(static_cast<double>(pace::MonotonicNanos() - deadline) / 1e3);
    cpuInto->push_back(ThreadCpuMicros() - cpuAtArm);
    loop.quit();
  };
  vcl::qt::PreciseWake precise(woken);
  PlainWake bare(woken);
  bool earlyFirst = true;
  for (auto _ : state) {
    for (int turn = 0; turn < 2; ++turn) {
      const bool useEarly = (turn == 0) == earlyFirst;
      into = useEarly ? &early : &plain;
      cpuInto = useEarly ? &earlyCpu : &plainCpu;
      cpuAtArm = ThreadCpuMicros();
      deadline = pace::MonotonicNanos() + kPaceNanos;
      if (useEarly) {
        precise.ArmAt(deadline);
      } else {
        bare.ArmAt(deadline);
      }
      loop.exec();
    }
    earlyFirst = !earlyFirst;
  }
  state.counters["early_p50_us"] = Percentile(early, 50);
  state.counters["early_p99_us"] = Percentile(early, 99);
  state.counters["plain_p50_us"] = Percentile(plain, 50);
  state.counters["plain_p99_us"] = Percentile(plain, 99);
  state.counters["early_cpu_us"] = Mean(earlyCpu);
  state.counters["plain_cpu_us"] = Mean(plainCpu);
}
BENCHMARK(BM_WakeLateness_EarlyTimerfdAndSleep_VsPlainTimerfd)
    ->Iterations(200)
    ->Unit(benchmark::kMillisecond);

}  // namespace
