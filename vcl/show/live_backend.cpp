/*
 * Passes a form's showing, hiding and raising on to its window, and does nothing for a form whose
 * window is gone.
 */
#include "vcl/show/live_backend.h"

#include "vcl/application.h"
#include "vcl/form.h"

namespace vcl::show {

TDateTime LiveBackend::StartClock() {
  if (!clock_.Started()) {
    clock_.Start();
    // Read right after the clock starts, so that the date belongs to its time 0; ClockStarted
    // comes last and finds both set.
    SetClockZero(SystemNow());
    ClockStarted();
  }
  return ClockZero();
}

void LiveBackend::FormCreated(TForm& form) {
  const TForm* mainForm = Application != nullptr ? Application->MainForm() : nullptr;
  MakeWindow(form, mainForm != &form ? mainForm : nullptr);
}

void LiveBackend::FormShown(TForm& form) {
  if (Window* window = WindowOf(form)) {
    window->EnsureControls();
    window->Show();
  }
}

void LiveBackend::FormHidden(TForm& form) {
  if (Window* window = WindowOf(form)) {
    window->Hide();
  }
}

void LiveBackend::FormRaised(TForm& form) {
  if (Window* window = WindowOf(form)) {
    window->Raise();
  }
}

}  // namespace vcl::show
