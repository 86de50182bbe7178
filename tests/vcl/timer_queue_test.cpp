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

  void Wait(Millis ms) {
    const Millis target = clock_.Now() + ms;
    while (queue_.FireNext(target)) {
    }
    clock_.AdvanceTo(target);
  }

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
  while (queue.FireNext(clock.Now())) {
  }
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
  EXPECT_TRUE(queue.FireNext(clock.Now()));
  EXPECT_EQ(queue.NextDue(), 200);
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
  EXPECT_TRUE(queue.FireNext(250));
  EXPECT_TRUE(queue.FireNext(250));
  EXPECT_EQ(log, (std::vector<std::string>{"start A@100", "handler", "end A", "start A@200",
                                           "handler", "end A"}));
}

}  // namespace
