// The game as shipped, with the pace probe between the component layer and the Qt backend:
// what bench/pace.py runs. VELTORA_PACE_LOG names the probe's log (see bench/pace_probe.h).
#include "app/desktop_identity.h"
#include "app/recorder.h"
#include "bench/pace_probe.h"
#include "vcl/application.h"
#include "vcl/qt/qt_backend.h"

int main(int argc, char** argv) {
  vcl::qt::QtBackend backend(argc, argv);
  pace::ProbedBackend probed(backend);
  veltora::ApplyDesktopIdentity();
  vcl::TApplication application(probed);
  return veltora::PlayRecorded(nullptr);
}
