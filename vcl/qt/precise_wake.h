// The real clock's wake-up: a timerfd on the monotonic clock, armed with an absolute deadline
// and watched by Qt's event loop. Qt's own timers round to whole milliseconds and count from
// when they were started; this one wakes at the deadline itself: the timerfd a little early,
// the rest, if any, waited out on the clock or slept.
#pragma once

#include <QSocketNotifier>
#include <cstdint>
#include <functional>
#include <memory>

namespace vcl::qt {

class PreciseWake {
 public:
  // `onWake` runs from the event loop once the armed deadline has passed.
  explicit PreciseWake(std::function<void()> onWake);
  ~PreciseWake();
  PreciseWake(const PreciseWake&) = delete;
  PreciseWake& operator=(const PreciseWake&) = delete;

  // Wakes at `deadline`, a reading of CLOCK_MONOTONIC in ns; a deadline already past wakes
  // on the next turn of the loop. Replaces any earlier deadline.
  void ArmAt(std::int64_t deadline);
  void Disarm();
  bool IsArmed() const { return armed_; }

 private:
  void Fired();

  int fd_ = -1;
  bool armed_ = false;
  std::int64_t deadline_ = 0;
  std::function<void()> onWake_;
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace vcl::qt
