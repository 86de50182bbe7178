#include "vcl/qt/widgets.h"

#include <QCloseEvent>
#include <QEvent>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QPainter>
#include <QScreen>

#include "vcl/application.h"
#include "vcl/qt/look.h"

namespace vcl::qt {
namespace {

// The raised outer bevel of a default panel.
const QColor kBevelLight(0xFF, 0xFF, 0xFF);
const QColor kBevelShadow(0xA0, 0xA0, 0xA0);

// Whether the change is one of Visible, Left, Top, Width, Height; if so, it is shown.
bool SyncPlacement(QWidget& widget, const TControl& control, const PropertyBase& changed) {
  if (changed.Is(control.Visible)) {
    widget.setVisible(control.Visible);
    return true;
  }
  if (control.IsBounds(changed)) {
    widget.setGeometry(control.Left, control.Top, control.Width, control.Height);
    return true;
  }
  return false;
}

// Panels that show this control's colour through ParentBackground are opaque widgets of
// their own, which Qt does not repaint with their parent: they are told here.
void TellBackgroundTakers(const TControl& control) {
  for (const TControl* child : control.Controls()) {
    if (ComponentPeer* peer = child->Peer()) {
      peer->ContainerColorChanged();
    }
  }
}

bool ChangesTextSize(const TFont& font, const PropertyBase& changed) {
  return changed.IsAnyOf(font.Name, font.Size, font.Style);
}

}  // namespace

void Blankable::SetBlank(QWidget& widget, bool blank, bool opaque) {
  if (blank == blank_ && applied_) {
    return;
  }
  blank_ = blank;
  applied_ = true;
  // Blank, it is see-through, so that Qt paints what lies below in its place.
  widget.setAttribute(Qt::WA_OpaquePaintEvent, opaque && !blank);
  widget.setAttribute(Qt::WA_TransparentForMouseEvents, blank);
  widget.update();
}

bool IsDrawn(const QWidget& widget) {
  const auto* blankable = dynamic_cast<const Blankable*>(&widget);
  return widget.isVisible() && (blankable == nullptr || !blankable->Blank());
}

TColor PanelBackground(const TPanel& panel) {
  const TControl* source = &panel;
  while (const auto* asPanel = dynamic_cast<const TPanel*>(source)) {
    if (!asPanel->ParentBackground || asPanel->Parent() == nullptr) {
      break;
    }
    source = asPanel->Parent();
  }
  return source->Color;
}

FormWindow::FormWindow(TForm& form, QWidget* owner, std::function<void(TForm&)> activated)
    // An owned window is a (modeless) dialog to the window system: transient for its owner,
    // above it, without a task-bar entry of its own.
    : QWidget(owner, (owner != nullptr ? Qt::Dialog : Qt::Window) | Qt::CustomizeWindowHint |
                         Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                         Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint),
      form_(&form),
      activated_(std::move(activated)) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setWindowTitle(ToQString(form.Caption));
  setFixedSize(form.ClientWidth, form.ClientHeight);
}

void FormWindow::Sync(const PropertyBase& changed) {
  if (form_ == nullptr) {
    return;
  }
  // Visible is the business of FormShown and FormHidden.
  if (changed.Is(form_->Caption)) {
    setWindowTitle(ToQString(form_->Caption));
  } else if (changed.Is(form_->Color)) {
    update();
    TellBackgroundTakers(*form_);
  }
}

void FormWindow::PlaceOnFirstShow(const QWidget* mainWindow) {
  if (placed_ || form_ == nullptr) {
    return;
  }
  placed_ = true;
  if (form_->Position == TPosition::poScreenCenter) {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      // The frame is not known before the first show; centre the client area.
      QRect client(QPoint(0, 0), size());
      client.moveCenter(screen->availableGeometry().center());
      move(client.topLeft());
    }
  } else if (form_->Position == TPosition::poMainFormCenter && mainWindow != nullptr &&
             mainWindow != this && mainWindow->isVisible()) {
    // Our frame will be like the main window's: centre frame over frame.
    const QRect mainFrame = mainWindow->frameGeometry();
    const QRect mainClient = mainWindow->geometry();
    const QMargins frameMargins(
        mainClient.left() - mainFrame.left(), mainClient.top() - mainFrame.top(),
        mainFrame.right() - mainClient.right(), mainFrame.bottom() - mainClient.bottom());
    QRect frame(QPoint(0, 0), size().grownBy(frameMargins));
    frame.moveCenter(mainFrame.center());
    move(frame.topLeft());
  }
}

void FormWindow::paintEvent(QPaintEvent* event) {
  if (form_ == nullptr) {
    return;
  }
  QPainter painter(this);
  painter.fillRect(event->rect(), QtColor(form_->Color));
}

void FormWindow::closeEvent(QCloseEvent* event) {
  // The component layer decides: the main form ends the program, any other only hides.
  event->ignore();
  if (form_ != nullptr && Application != nullptr) {
    TForm* form = form_;
    Application->Dispatch([form] { form->Close(); });
  }
}

void FormWindow::changeEvent(QEvent* event) {
  if (event->type() == QEvent::ActivationChange && isActiveWindow() && form_ != nullptr &&
      activated_) {
    activated_(*form_);
  }
  QWidget::changeEvent(event);
}

PanelWidget::PanelWidget(TPanel& panel, QWidget* parent)
    : QWidget(parent), panel_(&panel), blankable_(panel.Controls().empty()) {
  // Fills every pixel itself, so what lies below need not be painted first.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setAttribute(Qt::WA_NoSystemBackground);
  setGeometry(panel.Left, panel.Top, panel.Width, panel.Height);
  SyncVisible();
}

void PanelWidget::SyncVisible() {
  if (blankable_) {
    setVisible(true);
    SetBlank(*this, !panel_->Visible, true);
  } else {
    setVisible(panel_->Visible);
  }
}

void PanelWidget::Sync(const PropertyBase& changed) {
  if (panel_ == nullptr) {
    return;
  }
  if (changed.Is(panel_->Visible)) {
    SyncVisible();
    return;
  }
  if (SyncPlacement(*this, *panel_, changed)) {
    return;
  }
  // A blank panel shows none of its looks: they are painted when it is shown again.
  if (!Blank()) {
    update();
  }
  if (changed.Is(panel_->Color)) {
    TellBackgroundTakers(*panel_);
  }
}

void PanelWidget::ContainerColorChanged() {
  if (panel_ != nullptr && panel_->ParentBackground) {
    if (!Blank()) {
      update();
    }
    TellBackgroundTakers(*panel_);
  }
}

void PanelWidget::paintEvent(QPaintEvent* /*event*/) {
  if (panel_ == nullptr || Blank()) {
    return;
  }
  QPainter painter(this);
  const int w = width();
  const int h = height();
  painter.fillRect(rect(), QtColor(PanelBackground(*panel_)));
  painter.fillRect(0, 0, w - 1, 1, kBevelLight);
  painter.fillRect(0, 0, 1, h - 1, kBevelLight);
  painter.fillRect(w - 1, 0, 1, h, kBevelShadow);
  painter.fillRect(0, h - 1, w, 1, kBevelShadow);
  const std::string& caption = panel_->Caption;
  if (!caption.empty()) {
    painter.setFont(QtFont(panel_->Font));
    painter.setPen(QtColor(panel_->Font.Color));
    painter.drawText(rect().adjusted(1, 1, -1, -1), Qt::AlignCenter | Qt::TextSingleLine,
                     ToQString(caption));
  }
}

LabelWidget::LabelWidget(TLabel& label, QWidget* parent) : QWidget(parent), label_(&label) {
  FitGeometry();
  SyncVisible();
}

void LabelWidget::SyncVisible() {
  setVisible(true);
  SetBlank(*this, !label_->Visible, false);
}

void LabelWidget::FitGeometry() {
  const TLabel& label = *label_;
  if (!label.AutoSize) {
    setGeometry(label.Left, label.Top, label.Width, label.Height);
    return;
  }
  const QFontMetrics metrics(QtFont(label.Font));
  const std::string& caption = label.Caption;
  // An empty caption is measured as one space, so the label keeps a line's height.
  const QString text = caption.empty() ? QStringLiteral(" ") : ToQString(caption);
  setGeometry(label.Left, label.Top, metrics.horizontalAdvance(text), metrics.height());
}

void LabelWidget::Sync(const PropertyBase& changed) {
  if (label_ == nullptr) {
    return;
  }
  const TLabel& label = *label_;
  if (changed.Is(label.Visible)) {
    SyncVisible();
  } else if (label.IsBounds(changed) || changed.IsAnyOf(label.Caption, label.AutoSize) ||
             ChangesTextSize(label.Font, changed)) {
    FitGeometry();
    if (!Blank()) {
      update();
    }
  } else if (changed.Is(label.Font.Color) && !Blank()) {
    update();
  }
  // Transparent: its own Color never shows.
}

void LabelWidget::paintEvent(QPaintEvent* /*event*/) {
  if (label_ == nullptr || Blank()) {
    return;
  }
  QPainter painter(this);
  painter.setFont(QtFont(label_->Font));
  painter.setPen(QtColor(label_->Font.Color));
  painter.drawText(rect(), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                   ToQString(label_->Caption));
}

ButtonWidget::ButtonWidget(TButton& button, QWidget* parent)
    : QPushButton(parent), button_(&button) {
  setAutoDefault(false);
  setFocusPolicy(button.TabStop ? Qt::StrongFocus : Qt::NoFocus);
  setText(ToQString(button.Caption));
  ApplyFont();
  setGeometry(button.Left, button.Top, button.Width, button.Height);
  setVisible(button.Visible);
  connect(this, &QPushButton::clicked, this, [this] {
    if (button_ != nullptr) {
      button_->Click();
    }
  });
}

void ButtonWidget::ApplyFont() {
  setFont(QtFont(button_->Font));
  QPalette colours = palette();
  colours.setColor(QPalette::ButtonText, QtColor(button_->Font.Color));
  setPalette(colours);
}

void ButtonWidget::Sync(const PropertyBase& changed) {
  if (button_ == nullptr || SyncPlacement(*this, *button_, changed)) {
    return;
  }
  if (changed.Is(button_->Caption)) {
    setText(ToQString(button_->Caption));
  } else if (ChangesTextSize(button_->Font, changed) || changed.Is(button_->Font.Color)) {
    ApplyFont();
  }
}

}  // namespace vcl::qt
