// Shows nothing: a virtual clock that moves only when told, message boxes and the message
// loop handed to whoever drives the program (the replay tool, a test).
#pragma once

#include <functional>
#include <string>

#include "vcl/backend.h"
#include "vcl/timer_queue.h"

namespace vcl::headless {

class HeadlessBackend : public Backend {
 public:
  // `start` is what Now() returns at virtual time 0.
  explicit HeadlessBackend(TDateTime start = SystemNow()) : Backend(start) {}
  explicit HeadlessBackend(std::chrono::system_clock::time_point start)
      : Backend(std::chrono::time_point_cast<std::chrono::milliseconds>(start)) {}

  Clock& TimerClock() override { return clock_; }
  // The last virtual millisecond: Now() then is the last millisecond of 9999-12-31, local time.
  Millis ClockEnd() const;

  void RunMessageLoop() override;
  void Quit() override { quitRequested_ = true; }
  void RunMessageBox(const std::string& text) override;
  void ShowExceptionBox(const std::string& message) override;

  // Moves the clock on by `ms`, firing every tick that falls due, in order, then stops at
  // now + ms (or stays where a nested wait already took it).
  void Wait(Millis ms);
  Millis Now() const { return clock_.Now(); }
  bool QuitRequested() const { return quitRequested_; }

  // What drives the program: the message loop's body, a message box's life (it returns when
  // the box is dismissed), and an error report. Without them the loop and boxes return at once.
  std::function<void()> onRun;
  std::function<void(const std::string& text)> onMessageBox;
  std::function<void(const std::string& message)> onException;

 private:
  VirtualClock clock_;
  bool quitRequested_ = false;
};

}  // namespace vcl::headless
