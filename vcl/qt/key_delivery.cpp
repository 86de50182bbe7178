#include "vcl/qt/key_delivery.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QWidget>
#include <map>

#include "vcl/form.h"
#include "vcl/qt/widgets.h"

namespace vcl::qt {
namespace {

// The X server repeats a held key as a release and a press with the same time stamp. Qt
// marks the pair as a repeat only when the press has already arrived as it reads the release;
// on a loaded machine, now and then, it has not, and the held key would count twice. A press
// that follows the release of the same key at once, after the key was down a while, is taken
// for the repeat it is: no hand lets go and presses again within two milliseconds.
class RepeatJudge {
 public:
  bool IsRepeat(TKey key, const QKeyEvent& press) {
    History& history = keys_[key];
    const unsigned long now = press.timestamp();
    const bool repeat = press.isAutoRepeat() || (history.released && now >= history.releasedAt &&
                                                 now - history.releasedAt <= kPairGapMs &&
                                                 history.releasedAt - history.downAt >= kTapMs);
    if (!repeat) {
      history.downAt = now;
    }
    history.released = false;
    return repeat;
  }

  void Released(TKey key, const QKeyEvent& release) {
    History& history = keys_[key];
    if (!history.released && release.timestamp() >= history.downAt) {
      history.released = true;
      history.releasedAt = release.timestamp();
    }
  }

 private:
  // The two halves of a repeat are stamped by one clock reading, or two in a row.
  static constexpr unsigned long kPairGapMs = 2;
  // Shorter than any auto-repeat delay a desktop offers; longer than a synthetic click, whose
  // press and release share a time stamp.
  static constexpr unsigned long kTapMs = 20;
  struct History {
    unsigned long downAt = 0;
    unsigned long releasedAt = 0;
    bool released = false;
  };
  std::map<TKey, History> keys_;
};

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
      repeats_.Released(*key, keyEvent);
      // The widgets see neither half of a key the form claims.
      return form->Keys.Claims(*key);
    }
    const bool repeated = repeats_.IsRepeat(*key, keyEvent);
    if (PressKey(*form, *key, repeated)) {
      return true;
    }
    if (*key == TKey::Return) {
      // Return presses the focused button at once, as Space does on its release; a held
      // Return is one press.
      if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
        if (!repeated) {
          button->click();
        }
        return true;
      }
    }
    return false;
  }

 private:
  RepeatJudge repeats_;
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
