// The GUI thread's one-off work paid ahead at an idle moment: never with a tick due within
// it, and the first message box's paid once the title window has ticked.
#include <gtest/gtest.h>

#include <cstdint>

#include "game_fixture.h"
#include "vcl/qt/qt_backend.h"
#include "vcl/timer.h"
#include "vcl/timer_queue.h"

namespace {

using vcl::Millis;
using vcl::qt::kIdleWorkMillis;
using vcl::qt::TickDueWithin;

TEST(IdleWork, FitsOnlyWhereNoTickFallsDueWithinIt) {
  struct Case {
    const char* what;
    std::uint32_t interval;
    bool enabled;
    Millis later;  // the clock moved on by this much, the queue not fired
    bool due;
  };
  const Case cases[] = {
      {"no timer running", 10, false, 0, false},
      {"the title's next tick, long after", 500, true, 0, false},
      {"a tick due the instant it would end", kIdleWorkMillis, true, 0, false},
      {"a tick due a millisecond before it would end", kIdleWorkMillis - 1, true, 0, true},
      {"a tick due at once", 1, true, 1, true},
      {"a tick overdue", 10, true, 30, true},
  };
  for (const Case& test : cases) {
    vcl::VirtualClock clock;
    vcl::TimerQueue queue(clock);
    vcl::TTimer timer(nullptr);
    timer.Enabled = false;
    timer.Interval = test.interval;
    timer.AttachQueue(&queue);
    timer.Enabled = test.enabled;
    clock.AdvanceTo(test.later);
    EXPECT_EQ(TickDueWithin(queue, clock.Now(), kIdleWorkMillis), test.due) << test.what;
  }
}

TEST_F(QtGame, TheFirstBoxsOneOffWorkIsPaidAheadOnceTheTitleHasTicked) {
  PlayGame([] {
    // The title's timer ticks every 500 ms with nothing due in between.
    EXPECT_TRUE(WaitUntil([] { return backend->BoxWarmedUp(); }, 3000));
  });
}

}  // namespace
