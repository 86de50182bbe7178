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
// How much sooner than the deadline the timerfd goes off, and what is done with the rest. The
// event loop hands a timerfd's expiry over ~0.1-0.25 ms late (the CPU woken from idle, then the
// loop's own dispatch). A sleep from an awake thread ends ~0.03 ms late, but costs the GUI
// thread ~35-50 us of CPU per instant (a third switch, a timer armed again). So the lead is
// about what the hand-over itself takes: the wake mostly comes just past the deadline, and what
// is left when it comes before is waited out on the clock if that costs less than a sleep,
// slept only if it is longer. A lead still, for the worst hand-overs: a plain timerfd at the
// deadline went past 0.5 ms at p99 on four quiet cores (wake_bench: 596 us).
// Against a 0.3 ms lead always followed by the sleep, on 4 cores kept free: wake_bench, GUI
// thread CPU per wake-up 123 and 141 us against 176 and 183 us (a plain timerfd 121-139 us),
// lateness p50 39 and 85 against 58 and 58 us, p99 136 and 204 against 170 and 139 us;
// bench/pace.py, same runs, 2 x 120 s: program + X server 0.94 and 0.97 x (centre star),
// 1.02 and 0.86 x (steered), lateness p50 0.077 against 0.101 ms, p99 0.221 against 0.180 ms.
constexpr std::int64_t kLeadNanos = 150'000;
constexpr std::int64_t kSpinNanos = 50'000;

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
  // Woken early on purpose: a short rest waited out on the clock, a longer one slept.
  if (const std::int64_t left = deadline_ - Now(); left > kSpinNanos) {
    const timespec at{static_cast<time_t>(deadline_ / 1'000'000'000),
                      static_cast<long>(deadline_ % 1'000'000'000)};
    while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
    }
  } else if (left > 0) {
    while (Now() < deadline_) {
    }
  }
  onWake_();
}

}  // namespace vcl::qt
