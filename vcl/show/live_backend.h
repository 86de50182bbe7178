// What every backend on a real clock does alike, whatever shows its windows: the clock that
// reads 0 until the program's time starts, the local date and time counted from that start,
// a window for every form (which window it belongs to, its controls made at its first show),
// and the two kinds of modal box. A live backend adds how it reads its monotonic clock and
// the translation to its toolkit.
#pragma once

#include <string>

#include "vcl/backend.h"
#include "vcl/show/window.h"
#include "vcl/timer_queue.h"

namespace vcl::show {

class LiveBackend : public Backend {
 public:
  Clock& TimerClock() final { return clock_; }
  // Starts the clock the first time, and takes the local date and time at its time 0 then.
  TDateTime StartClock() final;

  void FormCreated(TForm& form) final;
  void FormShown(TForm& form) final;
  void FormHidden(TForm& form) final;
  void FormRaised(TForm& form) final;

  void RunMessageBox(const std::string& text) final { RunModalBox(BoxKind::Message, text); }
  void ShowExceptionBox(const std::string& message) final { RunModalBox(BoxKind::Error, message); }

 protected:
  explicit LiveBackend(LiveClock::Reading monotonicNanos) : clock_(monotonicNanos) {}

  // A message box, or the error box of ShowException and of the application-wide handler.
  enum class BoxKind { Message, Error };
  // A modal box with an OK button; returns once it is dismissed, delivering timer ticks
  // meanwhile.
  virtual void RunModalBox(BoxKind kind, const std::string& text) = 0;
  // Gives the loaded form the peer of its window. `owner` is the window it belongs to (kept
  // above it, without a task-bar entry of its own): the main form, for every other form;
  // nullptr for the main form itself.
  virtual void MakeWindow(TForm& form, const TForm* owner) = 0;
  // The window MakeWindow gave the form; nullptr once it has gone.
  virtual Window* WindowOf(const TForm& form) const = 0;
  // The clock has just started: what was armed during start-up counted from its making.
  virtual void ClockStarted() {}

  const LiveClock& RealClock() const { return clock_; }

 private:
  LiveClock clock_;
};

}  // namespace vcl::show
