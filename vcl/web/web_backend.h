// Shows the component layer's forms on a web page: one floating window per form on the
// page's desktop, one element per control, the browser's monotonic clock (performance.now())
// feeding the one timer queue. The browser cannot block, so the message loop and a message box's
// nested loop sleep through Asyncify: they wake for the next due tick or for the page's next input,
// and nothing re-enters the compiled code while they sleep.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "vcl/backend.h"
#include "vcl/keyboard.h"
#include "vcl/show/live_backend.h"
#include "vcl/timer_queue.h"

namespace vcl {
class TControl;
class TPanel;
}  // namespace vcl

namespace vcl::web {

// The measuring hook: tells the page how late each timer tick fires, in milliseconds.
class TickLatenessReporter final : public TickObserver {
 public:
  explicit TickLatenessReporter(const LiveClock& clock) : clock_(clock) {}
  void TickStarting(const TTimer& timer, Millis due) override;
  void TickFinished(const TTimer&) override {}

 private:
  const LiveClock& clock_;
};

class WebBackend : public show::LiveBackend {
 public:
  // With reportTickLateness the page hears of every tick's lateness (the measuring tool's
  // page); normal play sets no hook on the timer queue.
  explicit WebBackend(bool reportTickLateness = false);
  ~WebBackend() override;

  void RunMessageLoop() override;
  void Quit() override;

  // A key of the application's own on `form`'s window (the form must exist): it runs `onKey`
  // and never reaches the form; a held key's repeats do nothing. Like every key, it is not
  // taken while a box is open.
  void ClaimApplicationKey(TForm& form, TKey key, std::function<void()> onKey);

  // The page element id for a component about to be shown.
  int NextId(TComponent& component);

 private:
  void MakeWindow(TForm& form, const TForm* owner) override;
  show::Window* WindowOf(const TForm& form) const override;
  // The box's nested loop waits for its dismissal; the message loop waits for nothing in
  // particular.
  void RunModalBox(BoxKind kind, const std::string& text) override;
  // Fires the ticks due now, sleeps until the next one or until the page has input, then
  // handles that input. Returns true when the open box `box` was dismissed.
  bool RunOnce(int box);
  void FireDueTicks();
  bool HandleInput(int box);
  // Runs the application's key when `front` has claimed it; false when it has not.
  bool RunApplicationKey(const TForm& front, TKey key, bool repeated);

  // The shown component of a page element's id, while the message loop runs.
  TComponent* ComponentOf(int id) const;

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
