// The headless program shown by the Qt front end's windows: one for each form, kept up to
// date by the same change notices as on screen, but never driving the program. A filter on
// the application's events keeps the windows from reordering the forms.
#pragma once

#include <QObject>
#include <memory>

#include "tools/replay/pictures.h"
#include "vcl/qt/qt_backend.h"

namespace veltora::replay {

class QtViewBackend : public ViewedBackend {
 public:
  // `filter` sees every event of the application first (QObject::eventFilter) while the
  // view lasts.
  QtViewBackend(vcl::TDateTime start, std::unique_ptr<vcl::qt::QtBackend> view,
                std::unique_ptr<QObject> filter);
  ~QtViewBackend() override;
  QtViewBackend(const QtViewBackend&) = delete;
  QtViewBackend& operator=(const QtViewBackend&) = delete;

  // The script's loop, then ScriptEnded; the forms go soon after, their windows first.
  void RunMessageLoop() override;

 protected:
  // The script has run out; the windows are still there.
  virtual void ScriptEnded() {}

 private:
  std::unique_ptr<vcl::qt::QtBackend> view_;
  std::unique_ptr<QObject> filter_;
};

}  // namespace veltora::replay
