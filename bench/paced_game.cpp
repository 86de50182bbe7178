// The game as shipped, with the pace probe between the component layer and the Qt backend:
// what bench/pace.py runs. VELTORA_PACE_LOG names the probe's log (see bench/pace_probe.h).
// Like the game, it records into the games folder ($XDG_DATA_HOME/veltora/games); with
// --no-recorder it plays unrecorded, so that the recorder's cost can be measured beside it.
#include <iostream>
#include <string_view>

#include "app/desktop_identity.h"
#include "app/game_store.h"
#include "app/recorder.h"
#include "bench/pace_probe.h"
#include "vcl/application.h"
#include "vcl/qt/qt_backend.h"

int main(int argc, char** argv) {
  const bool recording = !(argc == 2 && std::string_view(argv[1]) == "--no-recorder");
  if (!recording) {
    argc = 1;  // the switch is the measuring build's own, not Qt's
  }
  vcl::qt::QtBackend backend(argc, argv);
  pace::ProbedBackend probed(backend);
  veltora::ApplyDesktopIdentity();
  vcl::TApplication application(probed);
  if (!recording) {
    return veltora::PlayRecorded(nullptr);
  }
  veltora::GameFileSink sink(veltora::GamesFolder(), std::cerr);
  return veltora::PlayRecorded(&sink);
}
