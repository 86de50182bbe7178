// Shows the component layer's forms as Qt Widgets windows: one top-level window per form,
// a widget per button and per panel that holds controls, the other panels and the labels
// drawn by the widget they lie on, the real clock feeding the one timer queue, and Qt's event loop
// with its nested loops for message boxes.
#pragma once

#include <QMessageBox>
#include <QPointer>
#include <QRect>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "vcl/backend.h"
#include "vcl/controls.h"
#include "vcl/qt/widgets.h"
#include "vcl/show/live_backend.h"

class QApplication;
class QWidget;

namespace vcl::qt {

class FormWindow;
class PreciseWake;

// Why no window can be opened, judged from the environment and the -platform argument before
// Qt tries; nothing when a platform plugin may well work.
std::optional<std::string> MissingDisplay(int argc, char** argv);

class QtBackend : public show::LiveBackend {
 public:
  // Opens the display and makes the program's QApplication. Without a display (MissingDisplay
  // says why; the game asks before) it throws std::runtime_error "cannot open a display:
  // REASON".
  QtBackend(int& argc, char** argv);
  ~QtBackend() override;

  void TimersChanged() override;

  void RunMessageLoop() override;
  void Quit() override;

  // Closes and deletes every window: the forms and components give back their peers. The
  // message loop does this when it ends, since the forms go soon after.
  void DestroyWindows();
  // Where the drawn controls of its windows wait while the ticks of an instant run.
  RepaintQueue& Repaints() { return repaints_; }

  // 1 once another program destroyed one of the windows (the program then ends), else 0.
  int ExitStatus() const { return windowLost_ ? 1 : 0; }

 private:
  void Wake();
  void MakeWindow(TForm& form, const TForm* owner) override;
  show::Window* WindowOf(const TForm& form) const override;
  // Application-modal.
  void RunModalBox(BoxKind kind, const std::string& text) override;
  void ClockStarted() override;

  std::unique_ptr<QApplication> app_;
  std::unique_ptr<PreciseWake> wake_;
  std::optional<Millis> armedFor_;
  std::vector<QPointer<FormWindow>> windows_;
  RepaintQueue repaints_;
  bool quitRequested_ = false;
  bool windowLost_ = false;
};

// Makes the widgets of the form's controls now, if its window has not yet been shown.
void MakeControls(const TForm& form);
// The widget of a control or a form, if it has one of its own: forms, buttons and panels
// that hold controls do; hidden state edits, labels and the other panels do not. A control of
// a window never shown has none yet (see MakeControls).
QWidget* WidgetOf(const TComponent& component);
// The widget whose painting shows the control: its own, or the one it lies on and is drawn by.
QWidget* PainterOf(const TControl& control);
// Where the control is, shown or not, in its window's client area.
QRect PlaceInWindow(const TControl& control);
// The window of show::BoxOwner, that a message box is shown over; none for the desktop.
QWidget* BoxOwner();
// A message box as the desktop shows it: wide enough for its title beside the window
// manager's icon and close box, its focused button ringed as the windows' are.
void ShapeBox(QMessageBox& box);

}  // namespace vcl::qt
