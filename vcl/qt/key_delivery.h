// Qt's key events for the game's windows: the keys a form claims go to the component layer
// before any widget sees them, and Return presses the focused button as Space does.
#pragma once

#include <optional>

#include "vcl/keyboard.h"

class QApplication;
class QKeyEvent;

namespace vcl::qt {

// The key of a Qt key event; nothing for keys no form can bind, and for any key held with
// Ctrl, Alt or Meta, which stay the desktop's.
std::optional<TKey> KeyOf(const QKeyEvent& event);

// Watches every key event of the application from now on, for as long as it lives.
void DeliverKeysToForms(QApplication& app);

}  // namespace vcl::qt
