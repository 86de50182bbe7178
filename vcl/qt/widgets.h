// The widgets that show a form and its controls. Each paints from its component at paint
// time, so a property write only has to mark the one widget for repainting.
#pragma once

#include <QPushButton>
#include <QWidget>
#include <functional>

#include "vcl/controls.h"
#include "vcl/form.h"

namespace vcl::qt {

// What every control's widget does with a change notice.
class ControlView {
 public:
  virtual ~ControlView() = default;
  virtual void Sync(PropertyId id) = 0;
  // The component is about to go: the widget must not touch it any more.
  virtual void Detach() = 0;
};

// A top-level window of the exact client size of its form.
class FormWindow : public QWidget {
 public:
  // `activated` is told when the user (or the window system) makes this window the active one.
  FormWindow(TForm& form, QWidget* owner, std::function<void(TForm&)> activated);

  TForm* Form() const { return form_; }
  void Sync(PropertyId id);
  void Detach() { form_ = nullptr; }
  // Places the window as its form's Position says, the first time it is shown.
  void PlaceOnFirstShow(const QWidget* mainWindow);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  TForm* form_;
  std::function<void(TForm&)> activated_;
  bool placed_ = false;
};

// Its Color (or, taking the parent's background, the first opaque colour up the chain), a
// raised one-pixel bevel and the caption centred.
class PanelWidget : public QWidget, public ControlView {
 public:
  PanelWidget(TPanel& panel, QWidget* parent);
  void Sync(PropertyId id) override;
  void Detach() override { panel_ = nullptr; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  TPanel* panel_;
};

// Only its text, straight on what lies below; with AutoSize it is exactly as big as the text.
class LabelWidget : public QWidget, public ControlView {
 public:
  LabelWidget(TLabel& label, QWidget* parent);
  void Sync(PropertyId id) override;
  void Detach() override { label_ = nullptr; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void FitGeometry();
  TLabel* label_;
};

class ButtonWidget : public QPushButton, public ControlView {
 public:
  ButtonWidget(TButton& button, QWidget* parent);
  void Sync(PropertyId id) override;
  void Detach() override { button_ = nullptr; }
  TButton* Button() const { return button_; }

 private:
  void ApplyFont();
  TButton* button_;
};

// The colour a panel shows: its own, or its parent's when it takes the parent's background.
TColor PanelBackground(const TPanel& panel);

}  // namespace vcl::qt
