#include "vcl/timer_queue.h"

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <utility>

#include "vcl/application.h"
#include "vcl/timer.h"

namespace vcl {

TimerQueue::TimerQueue(Clock& clock, TApplication* application)
    : clock_(clock),
      virtualClock_(dynamic_cast<VirtualClock*>(&clock)),
      application_(application) {}

void TimerQueue::Arm(TTimer& timer) {
  Remove(timer);
  if (timer.Interval > 0) {
    Schedule(timer, Now() + timer.Interval);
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

std::size_t TimerQueue::FireDue(Millis now, const StopTest& stop) {
  if (virtualClock_ != nullptr) {
    virtualClock_->AdvanceTo(now);
  } else {
    clock_.AdvanceTo(now);
  }
  // A box opened by a handler may run events of its own inside this one.
  struct Restore {
    TimerQueue& queue;
    bool inEvent;
    Millis now;
    ~Restore() {
      queue.inEvent_ = inEvent;
      queue.eventNow_ = now;
    }
  } restore{*this, inEvent_, eventNow_};
  inEvent_ = true;
  eventNow_ = now;
  std::size_t fired = 0;
  while (!pending_.empty() && pending_.front().due <= now && !(stop && stop())) {
    Fire(pending_.front());
    ++fired;
  }
  return fired;
}

std::size_t TimerQueue::FireUntil(Millis target, const StopTest& stop) {
  std::size_t fired = 0;
  for (;;) {
    const std::optional<Millis> due = NextDue();
    if (!due || *due > target) {
      if (virtualClock_ != nullptr) {
        virtualClock_->AdvanceTo(target);
      } else {
        clock_.AdvanceTo(target);
      }
      return fired;
    }
    const std::size_t ticks = FireDue(std::max(*due, ClockNow()), stop);
    if (ticks == 0) {
      return fired;  // the stop test ended it before a due tick: the clock stays
    }
    fired += ticks;
  }
}

TimerQueue::InputEvent::InputEvent(TimerQueue& queue) : queue_(queue), began_(!queue.inEvent_) {
  if (began_) {
    queue_.inEvent_ = true;
    queue_.eventNow_ = queue_.ClockNow();
  }
}

TimerQueue::InputEvent::~InputEvent() {
  if (began_) {
    queue_.inEvent_ = false;
  }
}

TimerQueue::ModalPause::ModalPause(TimerQueue& queue)
    : queue_(queue), pausedAnEvent_(std::exchange(queue.inEvent_, false)) {}

TimerQueue::ModalPause::~ModalPause() {
  if (pausedAnEvent_) {
    queue_.inEvent_ = true;
    queue_.eventNow_ = queue_.ClockNow();
  }
}

void TimerQueue::Fire(Pending tick) {
  TTimer& timer = *tick.timer;
  // A clock past the due tick (a stall, a long box) counts the successor from now, so a stall
  // is never followed by a burst of catch-up ticks.
  Millis next = tick.due + timer.Interval;
  if (next <= eventNow_) {
    next = eventNow_ + timer.Interval;
  }
  // The successor takes the fired tick's place and moves back past every entry due at or
  // before it (it is the latest scheduled): the same order as a removal and a Schedule, in one
  // pass.
  Pending* const entries = pending_.data();
  const std::size_t count = pending_.size();
  std::size_t at = 0;
  while (at + 1 < count && entries[at + 1].due <= next) {
    entries[at] = entries[at + 1];
    ++at;
  }
  entries[at] = Pending{next, &timer};
  Changed();
  if (observer_ != nullptr) {
    observer_->TickStarting(timer, tick.due);
  }
  // In the application's exception guard; a queue without one runs the handler bare.
  if (timer.OnTimer) {
    if (application_ != nullptr) {
      application_->Dispatch([&timer] { timer.OnTimer(&timer); });
    } else {
      timer.OnTimer(&timer);
    }
  }
  if (observer_ != nullptr) {
    observer_->TickFinished(timer);
  }
}

void TimerQueue::Schedule(TTimer& timer, Millis due) {
  // Equal due times fire in the order they were scheduled: the new entry goes after every
  // entry due at or before it. A successor is due late, so the search starts at the back of
  // the (short) queue.
  auto at = pending_.end();
  while (at != pending_.begin() && std::prev(at)->due > due) {
    --at;
  }
  pending_.insert(at, Pending{due, &timer});
}

void TimerQueue::Remove(const TTimer& timer) {
  std::erase_if(pending_, [&](const Pending& p) { return p.timer == &timer; });
}

void TimerQueue::Changed() const {
  if (application_ != nullptr) {
    application_->WindowSystem().TimersChanged();
  }
}

}  // namespace vcl
