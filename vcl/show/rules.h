// The rules of showing a form that do not depend on what shows it: which controls follow
// their container's colour, which window a message box belongs to, and where a click (or a
// key bound to a button) is taken.
#pragma once

#include <optional>

namespace vcl {
class TApplication;
class TControl;
class TForm;
}  // namespace vcl

namespace vcl::show {

// Whether the control shows its container's colour instead of its own (a panel with
// ParentBackground): it must be repainted when that colour changes.
bool TakesContainerColor(const TControl& control);

// The container's colour changed: the peers of the controls lying in it that show it are told
// (ComponentPeer::ContainerColorChanged), and in turn tell theirs.
void TellBackgroundTakers(const TControl& container);

// The window a message box is shown over: the front window, else the main one, if shown;
// nullptr for none (over the desktop).
const TForm* BoxOwner(const TApplication& application);

// Why a click on a control of `window` is not taken; nothing when it is.
enum class ClickRefusal {
  BoxOpen,        // a message box is open: every window waits for it
  WindowHidden,   // the window is not shown
  ControlHidden,  // the control is not visible
};
std::optional<ClickRefusal> RefuseClick(const TForm& window, const TControl& control);

}  // namespace vcl::show
