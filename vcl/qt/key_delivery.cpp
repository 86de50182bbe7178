#include "vcl/qt/key_delivery.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

#include "vcl/form.h"
#include "vcl/qt/widgets.h"

namespace vcl::qt {
namespace {

// An application-wide filter, so that a key reaches the form whichever of its widgets has
// the focus, and before that widget (a button moves the focus with the arrow keys).
class KeyFilter : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease) {
      return false;
    }
    auto* widget = qobject_cast<QWidget*>(watched);
    auto* window = widget != nullptr ? dynamic_cast<FormWindow*>(widget->window()) : nullptr;
    TForm* form = window != nullptr ? window->Form() : nullptr;
    const auto& keyEvent = dynamic_cast<const QKeyEvent&>(*event);
    const std::optional<TKey> key = KeyOf(keyEvent);
    if (form == nullptr || !key) {
      return false;
    }
    if (event->type() == QEvent::KeyRelease) {
      // The widgets see neither half of a key the form claims.
      return form->Keys.Claims(*key);
    }
    if (PressKey(*form, *key, keyEvent.isAutoRepeat())) {
      return true;
    }
    if (*key == TKey::Return) {
      // Return presses the focused button at once, as Space does on its release; a held
      // Return is one press.
      if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        if (!keyEvent.isAutoRepeat()) {
          button->click();
        }
        return true;
      }
    }
    return false;
  }
};

}  // namespace

std::optional<TKey> KeyOf(const QKeyEvent& event) {
  if (event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
    return std::nullopt;
  }
  const int code = event.key();
  if (code >= Qt::Key_A && code <= Qt::Key_Z) {
    // Qt's letter codes are the upper-case letters, as ours are.
    return LetterKey(static_cast<char>(code));
  }
  switch (code) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return TKey::Return;
    case Qt::Key_Space:
      return TKey::Space;
    case Qt::Key_Pause:
      return TKey::Pause;
    case Qt::Key_Left:
      return TKey::Left;
    case Qt::Key_Right:
      return TKey::Right;
    case Qt::Key_Up:
      return TKey::Up;
    case Qt::Key_Down:
      return TKey::Down;
    default:
      return std::nullopt;
  }
}

void DeliverKeysToForms(QApplication& app) {
  // Owned by the application: it goes when the application does.
  app.installEventFilter(new KeyFilter(&app));
}

}  // namespace vcl::qt
