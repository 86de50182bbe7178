// Notices when another X client destroys one of the program's windows (`xdotool windowclose`,
// a misbehaving tool): Qt itself goes on drawing into a window that is no more, and a program
// whose main window is gone would run on with nothing to show for it.
#pragma once

#include <QString>
#include <functional>

class QApplication;

namespace vcl::qt {

// From now on, for as long as `app` lives, `lost` is told the title of the first top-level
// window that someone else destroyed; once. Only on X11: elsewhere no other client can.
void WatchForDestroyedWindows(QApplication& app, std::function<void(const QString& title)> lost);

}  // namespace vcl::qt
