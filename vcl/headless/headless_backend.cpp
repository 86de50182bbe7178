/*
 * Runs the program without a window by passing the message loop, boxes and errors to optional
 * callbacks and moving a virtual clock on demand.
 */
#include "vcl/headless/headless_backend.h"

#include "vcl/application.h"

namespace vcl::headless {

Millis HeadlessBackend::ClockEnd() const {
  const TDateTime lastSecond = EncodeLocalDateTime(9999, 12, 31, 23, 59, 59);
  return (lastSecond - ClockZero()).count() + 999;
}

void HeadlessBackend::RunMessageLoop() {
  if (onRun) {
    onRun();
  }
}

void HeadlessBackend::RunMessageBox(const std::string& text) {
  if (onMessageBox) {
    onMessageBox(text);
  }
}

void HeadlessBackend::ShowExceptionBox(const std::string& message) {
  if (onException) {
    onException(message);
  }
}

void HeadlessBackend::Wait(Millis ms) {
  // Fixed before any tick fires, since a handler may move the clock itself.
  const Millis target = clock_.Now() + ms;
  if (Application != nullptr) {
    Application->Timers().FireUntil(target);
  } else {
    clock_.AdvanceTo(target);
  }
}

}  // namespace vcl::headless
