// The widgets that show a form and its controls. Each paints from its component at paint
// time, so a property write only has to mark the one widget for repainting.
#pragma once

#include <QPushButton>
#include <QWidget>
#include <functional>

#include "vcl/controls.h"
#include "vcl/form.h"

namespace vcl::qt {

// Every widget here answers what its peer passes on (see WidgetPeer in widget_classes.h):
//   void Sync(const PropertyBase& changed);  a published property of its component changed
//   void ContainerColorChanged();            optional: the colour it may show through changed
//   void Detach();                           the component goes: never touch it again

// Leaf panels and labels take no input and hold no other control. Hidden, they stay mapped
// and draw nothing, letting what lies below show and the pointer through: to unmap a widget
// Qt asks the X server where the pointer is (a blocking round trip, the synthetic enter and
// leave events), and the race window hides and shows ten panels a tick.
class Blankable {
 public:
  bool Blank() const { return blank_; }

 protected:
  // Puts `widget` in the state its control's Visible asks for; `opaque` is how it paints
  // when shown.
  void SetBlank(QWidget& widget, bool blank, bool opaque);

 private:
  bool blank_ = false;
  bool applied_ = false;
};

// Whether the widget's pixels show its control: shown by Qt and not a blank one.
bool IsDrawn(const QWidget& widget);

// A top-level window of the exact client size of its form.
class FormWindow : public QWidget {
 public:
  // `activated` is told when the user (or the window system) makes this window the active one.
  FormWindow(TForm& form, QWidget* owner, std::function<void(TForm&)> activated);

  TForm* Form() const { return form_; }
  void Sync(const PropertyBase& changed);
  void Detach() {
    form_ = nullptr;
    build_ = nullptr;
  }
  // Places the window as its form's Position says, the first time it is shown.
  void PlaceOnFirstShow(const QWidget* mainWindow);
  // The widgets of the form's controls are made when first needed (the window is shown, or
  // one of them is asked for): a window that stays hidden costs no widgets and loads no fonts.
  void SetControlsBuilder(std::function<void(FormWindow&)> build) { build_ = std::move(build); }
  void EnsureControls() {
    if (build_) {
      auto build = std::move(build_);
      build_ = nullptr;
      build(*this);
    }
  }

 protected:
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  TForm* form_;
  std::function<void(TForm&)> activated_;
  std::function<void(FormWindow&)> build_;
  bool placed_ = false;
};

// Its Color (or, taking the parent's background, the first opaque colour up the chain), a
// raised one-pixel bevel and the caption centred.
class PanelWidget : public QWidget, public Blankable {
 public:
  PanelWidget(TPanel& panel, QWidget* parent);
  void Sync(const PropertyBase& changed);
  void ContainerColorChanged();
  void Detach() { panel_ = nullptr; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void SyncVisible();
  TPanel* panel_;
  bool blankable_;  // set when it holds no other control
};

// Only its text, straight on what lies below; with AutoSize it is exactly as big as the text.
class LabelWidget : public QWidget, public Blankable {
 public:
  LabelWidget(TLabel& label, QWidget* parent);
  void Sync(const PropertyBase& changed);
  void Detach() { label_ = nullptr; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void FitGeometry();
  void SyncVisible();
  TLabel* label_;
};

class ButtonWidget : public QPushButton {
 public:
  ButtonWidget(TButton& button, QWidget* parent);
  void Sync(const PropertyBase& changed);
  void Detach() { button_ = nullptr; }
  TButton* Button() const { return button_; }

 private:
  void ApplyFont();
  TButton* button_;
};

// The colour a panel shows: its own, or its parent's when it takes the parent's background.
TColor PanelBackground(const TPanel& panel);

}  // namespace vcl::qt
