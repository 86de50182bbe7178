// The floor for tick lateness on this machine: a bare Qt event loop woken every 50 ms by a
// timerfd on the monotonic clock with an absolute deadline, as the game's real clock is,
// doing nothing else. Writes its ticks in the game's log format (see bench/pace_probe.h).
#include <sys/timerfd.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "bench/anchor_log.h"

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  const char* path = std::getenv("VELTORA_PACE_LOG");
  std::FILE* out = path != nullptr && *path != '\0' ? std::fopen(path, "w") : nullptr;
  const int fd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  if (out == nullptr || fd < 0) {
    return 1;
  }
  constexpr std::int64_t kInterval = 50'000'000;
  std::int64_t due = anchor::MonotonicNanos();
  auto arm = [&] {
    due += kInterval;
    // Late past the next due time: counted from now, as the game's queue does.
    if (const std::int64_t now = anchor::MonotonicNanos(); due <= now) {
      due = now + kInterval;
    }
    itimerspec at{};
    at.it_value.tv_sec = static_cast<time_t>(due / 1'000'000'000);
    at.it_value.tv_nsec = static_cast<long>(due % 1'000'000'000);
    timerfd_settime(fd, TFD_TIMER_ABSTIME, &at, nullptr);
  };
  QSocketNotifier notifier(fd, QSocketNotifier::Read);
  long written = 0;
  QObject::connect(&notifier, &QSocketNotifier::activated, [&] {
    const std::int64_t start = anchor::MonotonicNanos();
    std::uint64_t expirations = 0;
    if (read(fd, &expirations, sizeof expirations) != sizeof expirations) {
      return;
    }
    std::fprintf(out, "tick anchor.wake 50 %lld %lld %lld 0\n", static_cast<long long>(due),
                 static_cast<long long>(start), static_cast<long long>(anchor::MonotonicNanos()));
    if (++written % 8 == 0) {
      std::fflush(out);
    }
    arm();
  });
  std::fprintf(out, "window anchor 0\n");
  std::fflush(out);
  arm();
  return QCoreApplication::exec();
}
