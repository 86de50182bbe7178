// What every backend on a real clock does alike, whatever shows its windows: the clock that
// reads 0 until the program's time starts, the local date and time counted from that start,
// and the two kinds of modal box. A live backend adds how it reads its monotonic clock and
// the translation to its toolkit.
#pragma once

#include <string>

#include "vcl/backend.h"
#include "vcl/timer_queue.h"

namespace vcl::show {

class LiveBackend : public Backend {
 public:
  Clock& TimerClock() final { return clock_; }
  // Starts the clock the first time, and takes the local date and time at its time 0 then.
  TDateTime StartClock() final;

  void RunMessageBox(const std::string& text) final { RunModalBox(BoxKind::Message, text); }
  void ShowExceptionBox(const std::string& message) final { RunModalBox(BoxKind::Error, message); }

 protected:
  explicit LiveBackend(LiveClock::Reading monotonicNanos) : clock_(monotonicNanos) {}

  // A message box, or the error box of ShowException and of the application-wide handler.
  enum class BoxKind { Message, Error };
  // A modal box with an OK button; returns once it is dismissed, delivering timer ticks
  // meanwhile.
  virtual void RunModalBox(BoxKind kind, const std::string& text) = 0;
  // The clock has just started: what was armed during start-up counted from its making.
  virtual void ClockStarted() {}

  const LiveClock& RealClock() const { return clock_; }

 private:
  LiveClock clock_;
};

}  // namespace vcl::show
