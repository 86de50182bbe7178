// The order in which ticks fire: the rules every window's timing rests on.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "vcl/timer.h"
#include "vcl/timer_queue.h"

namespace {

using vcl::Millis;
using vcl::TTimer;

// Timers named by a letter, on a virtual clock; every tick is logged as "A@100".
class TimerBench {
 public:
  TimerBench() : queue_(clock_) {}

  TTimer& Make(char name, std::uint32_t interval, bool enabled = true) {
    auto timer = std::make_unique<TTimer>(nullptr);
    timer->Name = std::string(1, name);
    timer->Enabled = false;
    timer->Interval = interval;
    timer->OnTimer = [this, raw = timer.get()](vcl::TObject*) {
      log_.push_back(raw->Name + "@" + std::to_string(clock_.Now()));
      if (auto hook = hooks_.find(raw->Name + "@" + std::to_string(clock_.Now()));
          hook != hooks_.end()) {
        hook->second();
      }
    };
    timer->AttachQueue(&queue_);
    timer->Enabled = enabled;
    timers_.push_back(std::move(timer));
    return *timers_.back();
  }

  // Runs `action` inside the tick "A@100".
  void During(const std::string& tick, std::function<void()> action) { hooks_[tick] = action; }

  void Wait(Millis ms) { queue_.FireUntil(clock_.Now() + ms); }

  std::string Log() const {
    std::string out;
    for (const auto& entry : log_) {
      out += (out.empty() ? "" : " ") + entry;
    }
    return out;
  }

  vcl::TimerQueue& Queue() { return queue_; }

 private:
  vcl::VirtualClock clock_;
  vcl::TimerQueue queue_;
  std::vector<std::unique_ptr<TTimer>> timers_;
  std::vector<std::string> log_;
  std::map<std::string, std::function<void()>> hooks_;
};

struct Schedule {
  std::string name;
  std::function<void(TimerBench&)> play;
  std::string ticks;
};

class TimerOrder : public testing::TestWithParam<Schedule> {};

TEST_P(TimerOrder, FiresTicksInDueThenScheduleOrder) {
  TimerBench bench;
  GetParam().play(bench);
  EXPECT_EQ(bench.Log(), GetParam().ticks);
}

INSTANTIATE_TEST_SUITE_P(
    Schedules, TimerOrder,
    testing::Values(Schedule{"FirstTickAfterOneInterval",
                             [](TimerBench& b) {
                               b.Make('A', 500);
                               b.Wait(1499);
                             },
                             "A@500 A@1000"},
                    Schedule{"EqualDueTimesFireInEnableOrder",
                             [](TimerBench& b) {
                               b.Make('B', 100);
                               b.Make('A', 100);
                               b.Wait(200);
                             },
                             "B@100 A@100 B@200 A@200"},
                    // A's tick at 200 schedules 300 after B's tick at 150 did: B first at 300.
                    Schedule{"EqualDueTimesFireInScheduleOrder",
                             [](TimerBench& b) {
                               b.Make('A', 100);
                               b.Make('B', 150);
                               b.Wait(300);
                             },
                             "A@100 B@150 A@200 B@300 A@300"},
                    Schedule{"SameIntervalAgainKeepsTheCountdown",
                             [](TimerBench& b) {
                               TTimer& a = b.Make('A', 500);
                               b.Wait(300);
                               a.Interval = 500;
                               b.Wait(300);
                             },
                             "A@500"},
                    Schedule{"NewIntervalRestartsFromNow",
                             [](TimerBench& b) {
                               TTimer& a = b.Make('A', 500);
                               b.Wait(300);
                               a.Interval = 400;
                               b.Wait(900);
                             },
                             "A@700 A@1100"},
                    Schedule{"EnablingAgainDoesNothing",
                             [](TimerBench& b) {
                               TTimer& a = b.Make('A', 500);
                               b.Wait(300);
                               a.Enabled = true;
                               b.Wait(300);
                             },
                             "A@500"},
                    Schedule{"DisableDropsThePendingTickAndEnableStartsAfresh",
                             [](TimerBench& b) {
                               TTimer& a = b.Make('A', 500);
                               b.Wait(300);
                               a.Enabled = false;
                               b.Wait(300);
                               a.Enabled = true;
                               b.Wait(500);
                             },
                             "A@1100"},
                    Schedule{"IntervalZeroStopsTicksWhileItLasts",
                             [](TimerBench& b) {
                               TTimer& a = b.Make('A', 100);
                               b.Wait(150);
                               a.Interval = 0;
                               b.Wait(500);
                               a.Interval = 100;
                               b.Wait(100);
                             },
                             "A@100 A@750"},
                    Schedule{"IntervalSetWhileDisabledIsKeptForTheNextStart",
                             [](TimerBench& b) {
                               TTimer& a = b.Make('A', 500, false);
                               a.Interval = 50;
                               b.Wait(100);
                               a.Enabled = true;
                               b.Wait(100);
                             },
                             "A@150 A@200"},
                    // The ramp's way: the handler of A shortens its own interval in its tick.
                    Schedule{"HandlerChangesItsOwnInterval",
                             [](TimerBench& b) {
                               TTimer& a = b.Make('A', 500);
                               b.During("A@500", [&a] { a.Interval = 100; });
                               b.Wait(700);
                             },
                             "A@500 A@600 A@700"},
                    Schedule{"HandlerStopsATimerDueAtTheSameTime",
                             [](TimerBench& b) {
                               b.Make('A', 100);
                               TTimer& c = b.Make('C', 100);
                               b.During("A@100", [&c] { c.Enabled = false; });
                               b.Wait(200);
                             },
                             "A@100 A@200"},
                    Schedule{"HandlerStartsATimerThatFallsDueInTheSameWait",
                             [](TimerBench& b) {
                               b.Make('A', 100);
                               TTimer& c = b.Make('C', 50, false);
                               b.During("A@100", [&c] { c.Enabled = true; });
                               b.Wait(160);
                             },
                             "A@100 C@150"}),
    [](const testing::TestParamInfo<Schedule>& p) { return p.param.name; });

// A clock that shows real lateness: a tick fires well after it was due.
class LateClock : public vcl::Clock {
 public:
  Millis Now() const override { return now; }
  void AdvanceTo(Millis) override {}
  Millis now = 0;
};

TEST(TimerQueueRealClock, AStallIsNotFollowedByABurstOfTicks) {
  LateClock clock;
  vcl::TimerQueue queue(clock);
  TTimer timer(nullptr);
  int ticks = 0;
  timer.Interval = 100;
  timer.OnTimer = [&](vcl::TObject*) { ++ticks; };
  timer.AttachQueue(&queue);

  clock.now = 1050;  // ten intervals late
  EXPECT_EQ(queue.FireDue(clock.Now()), 1U);
  EXPECT_EQ(ticks, 1);
  EXPECT_EQ(queue.NextDue(), 1150);
}

TEST(TimerQueueRealClock, ASlightlyLateTickKeepsTheBeat) {
  LateClock clock;
  vcl::TimerQueue queue(clock);
  TTimer timer(nullptr);
  timer.Interval = 100;
  timer.AttachQueue(&queue);

  clock.now = 103;
  EXPECT_EQ(queue.FireDue(clock.Now()), 1U);
  EXPECT_EQ(queue.NextDue(), 200);
}

// A clock that moves on by `step` every time it is read, as a real one does while handlers run.
class RunningClock : public vcl::Clock {
 public:
  Millis Now() const override { return now += step; }
  void AdvanceTo(Millis) override {}
  mutable Millis now = 0;
  Millis step = 7;
};

// One event, one reading: the successor, every Arm in the handlers and every tick fired all
// count from the `now` the loop read, however long the handlers take.
TEST(TimerQueueEvent, EveryUseOfTheClockInOneEventGetsItsOneReading) {
  RunningClock clock;
  vcl::TimerQueue queue(clock);
  TTimer a(nullptr);
  TTimer b(nullptr);
  TTimer started(nullptr);
  TTimer late(nullptr);
  started.Enabled = false;
  started.Interval = 30;
  started.AttachQueue(&queue);
  std::vector<Millis> seen;
  a.Interval = 100;
  a.OnTimer = [&](vcl::TObject*) {
    seen.push_back(queue.Now());
    started.Enabled = true;
  };
  b.Interval = 100;
  b.OnTimer = [&](vcl::TObject*) { seen.push_back(queue.Now()); };
  late.Interval = 104;  // falls due while a and b run, after the reading
  // Armed at 7, 14 and 21 by the running clock: a due at 107, b at 114, late at 125.
  a.AttachQueue(&queue);
  b.AttachQueue(&queue);
  late.AttachQueue(&queue);
  clock.now = 120;
  EXPECT_EQ(queue.FireDue(121), 2U);
  EXPECT_EQ(seen, (std::vector<Millis>{121, 121}));
  EXPECT_EQ(queue.NextDue(), 125);  // late waits for the next event
  EXPECT_EQ(queue.FireDue(150), 1U);
  // started counts from 121, not from a later reading: due at 151.
  EXPECT_EQ(queue.NextDue(), 151);
  // a and b keep their beat from their due times: 207 and 214.
  EXPECT_EQ(queue.FireDue(151), 1U);
  EXPECT_EQ(queue.NextDue(), 181);
  EXPECT_EQ(queue.FireDue(210), 2U);  // started at 181, a at 207
  // Outside an event the clock is read afresh.
  clock.now = 300;
  EXPECT_GT(queue.Now(), 300);
}

// The stop test is asked before every tick: a quit inside one handler keeps the rest unfired.
TEST(TimerQueueEvent, TheStopTestEndsTheEventBeforeTheNextTick) {
  vcl::VirtualClock clock;
  vcl::TimerQueue queue(clock);
  TTimer a(nullptr);
  TTimer b(nullptr);
  bool quit = false;
  a.Interval = 100;
  a.OnTimer = [&](vcl::TObject*) { quit = true; };
  b.Interval = 100;
  a.AttachQueue(&queue);
  b.AttachQueue(&queue);
  EXPECT_EQ(queue.FireUntil(500, [&] { return quit; }), 1U);
  EXPECT_TRUE(queue.IsPending(b));
  EXPECT_EQ(queue.NextDue(), 100);
  EXPECT_EQ(clock.Now(), 100);  // stopped: the clock stays at the instant it reached
}

// A box opened by a handler pauses its event: what runs inside the box reads the clock
// afresh, and the rest of the handler goes on with the reading after the box.
TEST(TimerQueueEvent, AModalBoxEndsTheReadingOfTheEventThatOpenedIt) {
  LateClock clock;
  vcl::TimerQueue queue(clock);
  TTimer opener(nullptr);
  TTimer inBox(nullptr);
  TTimer after(nullptr);
  for (TTimer* timer : {&inBox, &after}) {
    timer->Enabled = false;
    timer->Interval = 50;
    timer->AttachQueue(&queue);
  }
  opener.Interval = 100;
  opener.OnTimer = [&](vcl::TObject*) {
    {
      const vcl::TimerQueue::ModalPause box(queue);
      clock.now = 400;  // the box stays open a while
      inBox.Enabled = true;
    }
    after.Enabled = true;
    opener.Enabled = false;
  };
  opener.AttachQueue(&queue);
  clock.now = 100;
  EXPECT_EQ(queue.FireDue(100), 1U);
  clock.now = 420;
  EXPECT_EQ(queue.FireDue(450), 2U);  // both armed at 400, due at 450
  EXPECT_EQ(queue.NextDue(), 500);
}

// A click is an event too: every Arm in its handler counts from the reading taken as it
// began, however long the handler runs; a click inside a tick keeps the tick's reading.
TEST(TimerQueueEvent, AnInputGivesEveryArmInItsHandlerOneReading) {
  RunningClock clock;
  vcl::TimerQueue queue(clock);
  TTimer a(nullptr);
  TTimer b(nullptr);
  TTimer c(nullptr);
  for (TTimer* timer : {&a, &b, &c}) {
    timer->Enabled = false;
    timer->Interval = 100;
    timer->AttachQueue(&queue);
  }
  clock.now = 1000;
  {
    const vcl::TimerQueue::InputEvent click(queue);
    a.Enabled = true;
    b.Enabled = true;
  }
  // Both due at 1107, the one reading (1000 + one step), not at 1107 and 1114.
  EXPECT_EQ(queue.FireDue(1107), 2U);
  // Outside it the clock is read afresh again.
  clock.now = 1200;
  c.Enabled = true;
  EXPECT_TRUE(queue.IsPending(c));
  EXPECT_EQ(queue.NextDue(), 1207);  // a and b; c at 1307
  // Inside a tick's event the input takes the event's reading.
  a.OnTimer = [&](vcl::TObject*) {
    const vcl::TimerQueue::InputEvent click(queue);
    b.Interval = 40;
  };
  EXPECT_EQ(queue.FireDue(1207), 1U);  // b's new interval moved its tick to 1247
  EXPECT_EQ(queue.NextDue(), 1247);
}

TEST(TimerQueue, ADestroyedTimerLeavesTheQueue) {
  vcl::VirtualClock clock;
  vcl::TimerQueue queue(clock);
  {
    TTimer timer(nullptr);
    timer.Interval = 100;
    timer.AttachQueue(&queue);
    EXPECT_TRUE(queue.IsPending(timer));
  }
  EXPECT_FALSE(queue.NextDue().has_value());
}

// The measuring tool's hook sees each tick's due time before the handler and its end after.
TEST(TimerQueue, ATickObserverBracketsEveryHandler) {
  struct Recorder : vcl::TickObserver {
    std::vector<std::string>* log;
    void TickStarting(const TTimer& timer, Millis due) override {
      log->push_back("start " + timer.Name + "@" + std::to_string(due));
    }
    void TickFinished(const TTimer& timer) override { log->push_back("end " + timer.Name); }
  };
  vcl::VirtualClock clock;
  vcl::TimerQueue queue(clock);
  std::vector<std::string> log;
  Recorder recorder;
  recorder.log = &log;
  queue.SetTickObserver(&recorder);
  TTimer timer(nullptr);
  timer.Name = "A";
  timer.Interval = 100;
  timer.OnTimer = [&](vcl::TObject*) { log.push_back("handler"); };
  timer.AttachQueue(&queue);
  EXPECT_EQ(queue.FireUntil(250), 2U);
  EXPECT_EQ(log, (std::vector<std::string>{"start A@100", "handler", "end A", "start A@200",
                                           "handler", "end A"}));
}

}  // namespace
