#include "vcl/show/live_backend.h"

namespace vcl::show {

TDateTime LiveBackend::StartClock() {
  if (!clock_.Started()) {
    clock_.Start();
    SetClockZero(SystemNow());
    ClockStarted();
  }
  return ClockZero();
}

}  // namespace vcl::show
