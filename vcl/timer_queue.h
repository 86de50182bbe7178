// The one queue of pending timer ticks for the whole program. Both backends feed it time;
// neither has timers of its own, so the game ticks in the same order on screen and under test.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace vcl {

class TApplication;
class TTimer;

using Millis = std::int64_t;

class Clock {
 public:
  virtual ~Clock() = default;
  virtual Millis Now() const = 0;
  // Called as a tick due at `due` fires; a virtual clock moves there, a real one ignores it.
  virtual void AdvanceTo(Millis due) = 0;
};

// Time that moves only when told: the replay tool's clock and the tests'.
class VirtualClock final : public Clock {
 public:
  Millis Now() const override { return now_; }
  void AdvanceTo(Millis t) override {
    if (t > now_) {
      now_ = t;
    }
  }

 private:
  Millis now_ = 0;
};

// A real clock: the milliseconds of a monotonic clock since Start, 0 until then, so that the
// program's start-up happens at time 0, as on the virtual clock. Each live backend says only
// how it reads its monotonic clock.
class LiveClock final : public Clock {
 public:
  // The monotonic clock's reading, in nanoseconds.
  using Reading = std::int64_t (*)();

  explicit LiveClock(Reading monotonicNanos)
      : read_(monotonicNanos), originNanos_(monotonicNanos()) {}
  Millis Now() const override { return NanosNow() / 1'000'000; }
  void AdvanceTo(Millis) override {}
  void Start() {
    originNanos_ = read_();
    started_ = true;
  }
  bool Started() const { return started_; }
  // The time with its fraction of a millisecond: nanoseconds since Start, 0 until then.
  std::int64_t NanosNow() const { return started_ ? read_() - originNanos_ : 0; }
  // The monotonic clock's reading (ns) at time `t` of this clock; before Start, time 0 is
  // the clock's making.
  std::int64_t MonotonicNanosAt(Millis t) const { return originNanos_ + t * 1'000'000; }

 private:
  Reading read_;
  std::int64_t originNanos_;
  bool started_ = false;
};

// Told of every tick as it fires: the measuring tool's hook (bench/). Normal play sets none,
// and then a tick costs one test of a null pointer.
class TickObserver {
 public:
  virtual ~TickObserver() = default;
  // Before the handler runs; `due` is when the tick was due on the queue's clock.
  virtual void TickStarting(const TTimer& timer, Millis due) = 0;
  // After the handler has returned.
  virtual void TickFinished(const TTimer& timer) = 0;
};

class TimerQueue {
 public:
  // The application's queue runs each tick's handler in the application's exception guard and
  // tells its backend whenever the earliest due time may have changed, so that the backend can
  // re-arm its wake-up. Both are called directly, not through a function object: the race
  // fires some 90 ticks a second of play, and the replay tool runs hours of it at a time.
  // A queue without an application (the tests') runs the handlers bare and tells no one.
  explicit TimerQueue(Clock& clock, TApplication* application = nullptr);
  TimerQueue(const TimerQueue&) = delete;

  Clock& TimeSource() const { return clock_; }
  // The clock's reading; inside an event (see FireDue), the event's one reading.
  Millis Now() const { return inEvent_ ? eventNow_ : clock_.Now(); }

  // Schedules the timer's tick at Now() + Interval (dropping any pending one); with an
  // Interval of 0 it only drops the pending tick.
  void Arm(TTimer& timer);
  void Disarm(TTimer& timer);
  bool IsPending(const TTimer& timer) const;

  std::optional<Millis> NextDue() const;

  // Asked before each due tick, and only then: true stops the queue before that tick (the
  // program quits, the replay script has ended, a limit on ticks is reached).
  using StopTest = std::function<bool()>;

  // One event of a message loop: fires, in order, every tick due at or before `now`, the
  // clock's one reading for it. A tick's successor is due at its due time + Interval, or at
  // now + Interval when that has passed already (a clock past a due tick: no burst after a
  // stall); every Arm in its handler counts from `now`. Ticks that fall due while these run
  // wait for the next event, so the toolkit gets its turn in between. A virtual clock moves
  // to `now`. Returns how many ticks fired.
  std::size_t FireDue(Millis now, const StopTest& stop = nullptr);
  // Moves the virtual clock to `target` one due instant at a time, one FireDue each, then to
  // `target` itself unless `stop` stopped a due tick (or a nested wait already took it further).
  // Returns how many ticks fired.
  std::size_t FireUntil(Millis target, const StopTest& stop = nullptr);
  // Held while a modal box is open: what runs meanwhile (the box's own events, a replay
  // script's commands) is no part of the event that opened it, and once the box is closed the
  // rest of that event goes on with a new reading of the clock.
  // Held while one input (a click, a key bound to a button) is handled: every Arm in it counts
  // from the one reading of the clock taken as it began, as in a tick's event, so that the
  // replay, which runs the input at that instant, arms the same. Inside an event already,
  // that event's reading stays.
  class InputEvent {
   public:
    explicit InputEvent(TimerQueue& queue);
    ~InputEvent();
    InputEvent(const InputEvent&) = delete;
    InputEvent& operator=(const InputEvent&) = delete;

   private:
    TimerQueue& queue_;
    bool began_;
  };
  class ModalPause {
   public:
    explicit ModalPause(TimerQueue& queue);
    ~ModalPause();
    ModalPause(const ModalPause&) = delete;
    ModalPause& operator=(const ModalPause&) = delete;

   private:
    TimerQueue& queue_;
    bool pausedAnEvent_;
  };

  void SetTickObserver(TickObserver* observer) { observer_ = observer; }
  TickObserver* Observer() const { return observer_; }

 private:
  // Kept sorted by due time; entries due at the same time in the order they were scheduled.
  struct Pending {
    Millis due;
    TTimer* timer;
  };
  void Schedule(TTimer& timer, Millis due);
  void Remove(const TTimer& timer);
  void Changed() const;
  void Fire(Pending tick);
  Millis ClockNow() const { return virtualClock_ != nullptr ? virtualClock_->Now() : clock_.Now(); }

  Clock& clock_;
  // The same clock when it is the virtual one, which a tick then moves with calls made in
  // line: two virtual calls on each of the replay's ticks were a measurable part of it.
  VirtualClock* virtualClock_;
  TApplication* application_;
  std::vector<Pending> pending_;
  TickObserver* observer_ = nullptr;
  bool inEvent_ = false;
  Millis eventNow_ = 0;
};

}  // namespace vcl
