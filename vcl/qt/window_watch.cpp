#include "vcl/qt/window_watch.h"

#include <xcb/xproto.h>

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QByteArray>
#include <QWidget>
#include <memory>
#include <utility>

namespace vcl::qt {
namespace {

// Qt selects structure events on its top-level windows, so each one's destruction is told to
// the program. When Qt itself destroys a window, the widget has given up its id before the
// news comes back: a live widget still holding the id means another client did it.
class DestroyWatch : public QObject, public QAbstractNativeEventFilter {
 public:
  DestroyWatch(QApplication& app, std::function<void(const QString&)> lost)
      : QObject(&app), lost_(std::move(lost)) {
    app.installNativeEventFilter(this);
  }
  // The filter's own destructor takes it off the event dispatcher.
  ~DestroyWatch() override = default;
  DestroyWatch(const DestroyWatch&) = delete;
  DestroyWatch& operator=(const DestroyWatch&) = delete;

  bool nativeEventFilter(const QByteArray& type, void* message, qintptr* /*result*/) override {
    if (told_ || type != "xcb_generic_event_t") {
      return false;
    }
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks an event another client sent.
    if ((event->response_type & 0x7F) != XCB_DESTROY_NOTIFY) {
      return false;
    }
    const auto* destroyed = static_cast<const xcb_destroy_notify_event_t*>(message);
    for (const QWidget* window : QApplication::topLevelWidgets()) {
      if (window->internalWinId() != 0 && window->internalWinId() == destroyed->window) {
        told_ = true;
        lost_(window->windowTitle());
        break;
      }
    }
    // Qt sees the event too: it is its window's news as much as ours.
    return false;
  }

 private:
  std::function<void(const QString&)> lost_;
  bool told_ = false;
};

}  // namespace

void WatchForDestroyedWindows(QApplication& app, std::function<void(const QString& title)> lost) {
  if (QGuiApplication::platformName() != QLatin1String("xcb")) {
    return;
  }
  // Owned by the application: it goes when the application does.
  new DestroyWatch(app, std::move(lost));
}

}  // namespace vcl::qt
