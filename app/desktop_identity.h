// Who the program is to the desktop: its name and version, the desktop entry its windows
// belong to, and its icon. The icon's pictures are compiled into the program.
#pragma once

#include <QIcon>

namespace veltora {

// The icon at every size it was rendered in, from the program's own resources.
QIcon GameIcon();

// Sets the application's name, version, desktop file name (so that a Wayland compositor
// matches the windows to the desktop entry) and, once the first window has been exposed, the
// window icon. Needs the QApplication.
void ApplyDesktopIdentity();

}  // namespace veltora
