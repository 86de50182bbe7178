/*
 * Ties the event filter to the backend's lifetime and destroys the view's windows once the
 * script's loop returns.
 */
#include "tools/replay/qt_view_backend.h"

#include <QCoreApplication>
#include <utility>

namespace veltora::replay {

// The base binds to *view before the move empties the pointer; the object itself stays put.
QtViewBackend::QtViewBackend(vcl::TDateTime start, std::unique_ptr<vcl::qt::QtBackend> view,
                             std::unique_ptr<QObject> filter)
    : ViewedBackend(start, *view), view_(std::move(view)), filter_(std::move(filter)) {
  QCoreApplication::instance()->installEventFilter(filter_.get());
}

QtViewBackend::~QtViewBackend() {
  // Null if the application went first.
  if (QCoreApplication* app = QCoreApplication::instance()) {
    app->removeEventFilter(filter_.get());
  }
}

void QtViewBackend::RunMessageLoop() {
  HeadlessBackend::RunMessageLoop();
  ScriptEnded();
  view_->DestroyWindows();
}

}  // namespace veltora::replay
