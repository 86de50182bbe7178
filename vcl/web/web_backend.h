// Shows the component layer's forms on a web page: one floating window per form on the
// page's desktop, one element per control, the browser's monotonic clock feeding the one
// timer queue. The browser cannot block, so the message loop and a message box's nested
// loop sleep through Asyncify: they wake for the next due tick or for the page's next input,
// and nothing re-enters the compiled code while they sleep.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vcl/backend.h"
#include "vcl/keyboard.h"
#include "vcl/timer_queue.h"

namespace vcl {
class TControl;
class TPanel;
}  // namespace vcl

namespace vcl::web {

// performance.now(), in milliseconds since Start: 0 until then, so that start-up happens
// at time 0, as on the virtual clock.
class BrowserClock : public Clock {
 public:
  BrowserClock();
  Millis Now() const override;
  void AdvanceTo(Millis) override {}
  // The same time with its fraction of a millisecond.
  double PreciseNow() const;
  void Start();
  bool Started() const { return started_; }

 private:
  double origin_;
  bool started_ = false;
};

// The measuring hook: tells the page how late each timer tick fires, in milliseconds.
class TickLatenessReporter final : public TickObserver {
 public:
  explicit TickLatenessReporter(const BrowserClock& clock) : clock_(clock) {}
  void TickStarting(const TTimer& timer, Millis due) override;
  void TickFinished(const TTimer&) override {}

 private:
  const BrowserClock& clock_;
};

class WebBackend : public Backend {
 public:
  // With reportTickLateness the page hears of every tick's lateness (the measuring tool's
  // page); normal play sets no hook on the timer queue.
  explicit WebBackend(bool reportTickLateness = false);
  ~WebBackend() override;

  Clock& TimerClock() override { return clock_; }
  TDateTime LocalNow() override { return start_ + std::chrono::milliseconds(clock_.Now()); }
  TDateTime StartClock() override;

  void FormCreated(TForm& form) override;
  void FormShown(TForm& form) override;
  void FormHidden(TForm& form) override;
  void FormRaised(TForm& form) override;

  void RunMessageLoop() override;
  void Quit() override;
  void RunMessageBox(const std::string& text) override;
  void ShowExceptionBox(const std::string& message) override;

  // A key of the application's own on `form`'s window (the form must exist): it runs `onKey`
  // and never reaches the form; a held key's repeats do nothing. Like every key, it is not
  // taken while a box is open.
  void ClaimApplicationKey(TForm& form, TKey key, std::function<void()> onKey);

  // The page element id for a component about to be shown.
  int NextId(TComponent& component);

 private:
  // What a box's nested loop waits for; the message loop waits for nothing in particular.
  enum class BoxKind { Message, Error };
  void RunModalBox(BoxKind kind, const std::string& text);
  // Fires the ticks due now, sleeps until the next one or until the page has input, then
  // handles that input. Returns true when the open box `box` was dismissed.
  bool RunOnce(int box);
  void FireDueTicks();
  bool HandleInput(int box);
  // Runs the application's key when `front` has claimed it; false when it has not.
  bool RunApplicationKey(const TForm& front, TKey key, bool repeated);

  // The shown component of a page element's id, while the message loop runs.
  TComponent* ComponentOf(int id) const;

  BrowserClock clock_;
  TDateTime start_ = SystemNow();  // LocalNow at the clock's time 0
  std::unique_ptr<TickLatenessReporter> latenessReporter_;
  std::vector<TComponent*> components_;  // by id - 1
  struct ApplicationKey {
    const TForm* form;
    TKey key;
    std::function<void()> onKey;
  };
  std::vector<ApplicationKey> applicationKeys_;
  int openBoxes_ = 0;
  bool quitRequested_ = false;
};

}  // namespace vcl::web
