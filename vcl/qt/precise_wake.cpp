#include "vcl/qt/precise_wake.h"

#include <sys/prctl.h>
#include <sys/timerfd.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace vcl::qt {
namespace {
// How much sooner than the deadline the timerfd goes off. The event loop hands a timerfd's
// expiry over ~0.2 ms late (the CPU woken from idle, then the loop's own dispatch); a short
// sleep from an awake thread ends ~0.03 ms late. So the timerfd wakes the loop early and the
// rest is slept off to the deadline itself (bench/pace.py: 0.3 ms beat 0.6 ms). Against a
// plain timerfd at the deadline, bench/wake_bench.cpp: 35-49 us late at the median, against
// 83-138 us (p99 267 us against 460 us on a quiet machine; past 3 ms for both on a busy one).
// Kept though it costs the GUI thread a third switch per instant: on four quiet cores the plain
// timerfd's p99 went past 0.5 ms (wake_bench, two runs: 227 and 596 us, against 492 and
// 188 us), and pace.py put the saving within noise (program + X server 3.63 % of a core
// against 3.81 %, 1.40 against 1.47 x the anchor, one run each; runs of one build spread 6 %).
constexpr std::int64_t kLeadNanos = 300'000;

std::int64_t Now() {
  timespec t{};
  clock_gettime(CLOCK_MONOTONIC, &t);
  return static_cast<std::int64_t>(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

void SetTimer(int fd, std::int64_t deadline) {
  itimerspec expiry{};
  // A zero it_value disarms; a deadline at or before the clock's zero still has to fire.
  const std::int64_t at = deadline > 0 ? deadline : 1;
  expiry.it_value.tv_sec = static_cast<time_t>(at / 1'000'000'000);
  expiry.it_value.tv_nsec = static_cast<long>(at % 1'000'000'000);
  timerfd_settime(fd, TFD_TIMER_ABSTIME, &expiry, nullptr);
}
}  // namespace

PreciseWake::PreciseWake(std::function<void()> onWake) : onWake_(std::move(onWake)) {
  // The last stretch is a sleep; without this the kernel may end it up to 50 us late.
  prctl(PR_SET_TIMERSLACK, 1UL, 0UL, 0UL, 0UL);
  fd_ = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  if (fd_ < 0) {
    throw std::runtime_error(std::string("timerfd_create: ") + std::strerror(errno));
  }
  notifier_ = std::make_unique<QSocketNotifier>(fd_, QSocketNotifier::Read);
  QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { Fired(); });
}

PreciseWake::~PreciseWake() {
  notifier_.reset();
  close(fd_);
}

void PreciseWake::ArmAt(std::int64_t deadline) {
  deadline_ = deadline;
  SetTimer(fd_, deadline - kLeadNanos);
  armed_ = true;
}

void PreciseWake::Disarm() {
  if (armed_) {
    const itimerspec none{};
    timerfd_settime(fd_, TFD_TIMER_ABSTIME, &none, nullptr);
    armed_ = false;
  }
}

void PreciseWake::Fired() {
  std::uint64_t expirations = 0;
  // Nothing to read when a re-arm came between the expiry and this call: a stale wake-up.
  if (read(fd_, &expirations, sizeof expirations) != sizeof expirations) {
    return;
  }
  armed_ = false;
  // Woken early on purpose: slept, not spun, to the deadline itself.
  if (deadline_ > Now()) {
    const timespec at{static_cast<time_t>(deadline_ / 1'000'000'000),
                      static_cast<long>(deadline_ % 1'000'000'000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
    }
  }
  onWake_();
}

}  // namespace vcl::qt
