// The real clock's wake-up: never before its deadline, one wake for the last deadline set.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <ctime>
#include <vector>

#include "vcl/qt/precise_wake.h"

namespace {

std::int64_t Monotonic() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

class PreciseWakeTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (QCoreApplication::instance() == nullptr) {
      static int argc = 1;
      static char name[] = "precise_wake_test";
      static char* argv[] = {name, nullptr};
      static QCoreApplication app(argc, argv);
    }
  }

  // Turns the event loop for `ms` of real time.
  static void Spin(int ms) {
    QElapsedTimer elapsed;
    elapsed.start();
    while (elapsed.elapsed() < ms) {
      QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
  }

  std::vector<std::int64_t> wakes_;
  vcl::qt::PreciseWake wake_{[this] { wakes_.push_back(Monotonic()); }};
};

TEST_F(PreciseWakeTest, WakesOnceNotBeforeItsDeadline) {
  const std::int64_t deadline = Monotonic() + 3'000'000;
  wake_.ArmAt(deadline);
  EXPECT_TRUE(wake_.IsArmed());
  Spin(40);
  ASSERT_EQ(wakes_.size(), 1u);
  EXPECT_GE(wakes_[0], deadline);
  EXPECT_FALSE(wake_.IsArmed());
}

TEST_F(PreciseWakeTest, ADeadlineCloserThanItsLeadIsNeitherMissedNorWokenBefore) {
  // Closer than the timerfd's lead: it goes off at once, and the rest is waited out on the
  // clock or slept, by how much is left.
  for (const std::int64_t ahead : {10'000, 40'000, 90'000, 140'000, 200'000, 1'000'000}) {
    SCOPED_TRACE(ahead);
    wakes_.clear();
    const std::int64_t deadline = Monotonic() + ahead;
    wake_.ArmAt(deadline);
    Spin(10);
    ASSERT_EQ(wakes_.size(), 1u);
    EXPECT_GE(wakes_[0], deadline);
  }
}

TEST_F(PreciseWakeTest, ADeadlineInThePastWakesAtOnce) {
  wake_.ArmAt(Monotonic() - 5'000'000);
  Spin(20);
  EXPECT_EQ(wakes_.size(), 1u);
}

TEST_F(PreciseWakeTest, ALaterArmReplacesTheEarlierDeadline) {
  const std::int64_t now = Monotonic();
  wake_.ArmAt(now + 2'000'000);
  wake_.ArmAt(now + 12'000'000);
  Spin(40);
  ASSERT_EQ(wakes_.size(), 1u);
  EXPECT_GE(wakes_[0], now + 12'000'000);
}

TEST_F(PreciseWakeTest, DisarmedItStaysAsleep) {
  wake_.ArmAt(Monotonic() + 2'000'000);
  wake_.Disarm();
  EXPECT_FALSE(wake_.IsArmed());
  Spin(20);
  EXPECT_TRUE(wakes_.empty());
}

}  // namespace
