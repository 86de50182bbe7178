// The one door between the component layer and what shows it: a Qt window system, or
// nothing at all for the replay tool and the tests.
#pragma once

#include <chrono>
#include <string>

#include "vcl/rtl.h"
#include "vcl/timer_queue.h"

namespace vcl {

class TComponent;
class TForm;

class Backend {
 public:
  // It holds the windows and the clock of one program: never copied. `clockZero` is the
  // local date and time at the clock's time 0 (a live clock sets it again as it starts).
  explicit Backend(TDateTime clockZero = SystemNow()) : clockZero_(clockZero) {}
  Backend(const Backend&) = delete;
  Backend& operator=(const Backend&) = delete;
  virtual ~Backend() = default;

  // The clock that drives the timer queue.
  virtual Clock& TimerClock() = 0;
  // The local date and time that Now() returns: the instant at the clock's time 0 plus the
  // clock's time, so that a suspend, a step of the system clock or a change of zone moves no
  // date the program shows.
  virtual TDateTime LocalNow() {
    return clockZero_ + std::chrono::milliseconds(TimerClock().Now());
  }
  // Starts the program's time once its windows exist and returns the local date and time at
  // its time 0: a live clock reads 0 until then, so that start-up happens at time 0 as on the
  // virtual clock. The message loop starts it if no one has; a virtual clock has run from 0
  // all along.
  virtual TDateTime StartClock() { return clockZero_; }

  // The form is loaded: the backend may give it and its components their peers
  // (TComponent::SetPeer), which are told of every property change from then on.
  virtual void FormCreated(TForm&) {}
  // The form became visible and is now in front of the others.
  virtual void FormShown(TForm&) {}
  virtual void FormHidden(TForm&) {}
  // A visible form was brought to the front.
  virtual void FormRaised(TForm&) {}
  // The earliest pending timer tick may have changed.
  virtual void TimersChanged() {}

  // Runs until Quit.
  virtual void RunMessageLoop() = 0;
  virtual void Quit() = 0;
  // A modal box with an OK button; returns once it is dismissed, delivering timer ticks
  // meanwhile.
  virtual void RunMessageBox(const std::string& text) = 0;
  // Reports an exception: the error box of ShowException and of the application-wide
  // handler.
  virtual void ShowExceptionBox(const std::string& message) = 0;

 protected:
  TDateTime ClockZero() const { return clockZero_; }
  void SetClockZero(TDateTime clockZero) { clockZero_ = clockZero; }

 private:
  TDateTime clockZero_;
};

}  // namespace vcl
