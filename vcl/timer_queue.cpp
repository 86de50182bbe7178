#include "vcl/timer_queue.h"

#include <algorithm>
#include <chrono>

#include "vcl/timer.h"

namespace vcl {
namespace {
std::int64_t SteadyNanos() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

SteadyClock::SteadyClock() : originNanos_(SteadyNanos()) {}
Millis SteadyClock::Now() const {
  return (SteadyNanos() - originNanos_) / 1'000'000;
}

void TimerQueue::Arm(TTimer& timer) {
  Remove(timer);
  if (timer.Interval > 0) {
    Schedule(timer, clock_.Now() + timer.Interval);
  }
  Changed();
}

void TimerQueue::Disarm(TTimer& timer) {
  Remove(timer);
  Changed();
}

bool TimerQueue::IsPending(const TTimer& timer) const {
  return std::any_of(pending_.begin(), pending_.end(),
                     [&](const Pending& p) { return p.timer == &timer; });
}

std::optional<Millis> TimerQueue::NextDue() const {
  if (pending_.empty()) {
    return std::nullopt;
  }
  return pending_.front().due;
}

bool TimerQueue::FireNext(Millis limit) {
  if (pending_.empty() || pending_.front().due > limit) {
    return false;
  }
  const Pending tick = pending_.front();
  pending_.erase(pending_.begin());
  clock_.AdvanceTo(tick.due);
  TTimer& timer = *tick.timer;
  // A real clock may be late; the successor is then counted from now, so a stall is never
  // followed by a burst of catch-up ticks.
  Millis next = tick.due + timer.Interval;
  if (next <= clock_.Now()) {
    next = clock_.Now() + timer.Interval;
  }
  Schedule(timer, next);
  Changed();
  if (observer_ != nullptr) {
    observer_->TickStarting(timer, tick.due);
  }
  if (runner_) {
    runner_(timer);
  } else if (timer.OnTimer) {
    timer.OnTimer(&timer);
  }
  if (observer_ != nullptr) {
    observer_->TickFinished(timer);
  }
  return true;
}

void TimerQueue::Schedule(TTimer& timer, Millis due) {
  const Pending entry{due, ++seq_, &timer};
  // Kept sorted by (due, seq): equal due times fire in the order they were scheduled.
  auto at = std::upper_bound(pending_.begin(), pending_.end(), entry,
                             [](const Pending& a, const Pending& b) {
                               return a.due != b.due ? a.due < b.due : a.seq < b.seq;
                             });
  pending_.insert(at, entry);
}

void TimerQueue::Remove(const TTimer& timer) {
  std::erase_if(pending_, [&](const Pending& p) { return p.timer == &timer; });
}

void TimerQueue::Changed() const {
  if (onChange_) {
    onChange_();
  }
}

}  // namespace vcl
