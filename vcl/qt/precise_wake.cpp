#include "vcl/qt/precise_wake.h"

#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <string>

namespace vcl::qt {
namespace {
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

// Armed at the deadline itself: an earlier wake with a sleep to the deadline cost the GUI
// thread one more switch per instant and lost at p99 on four quiet cores (bench/wake_bench.cpp:
// p99 227 us at the deadline against 492 us early and asleep; p50 133 us against 55 us).
void PreciseWake::ArmAt(std::int64_t deadline) {
  SetTimer(fd_, deadline);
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
  onWake_();
}

}  // namespace vcl::qt
