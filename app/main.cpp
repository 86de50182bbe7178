// The game's entry point: the options answered without a display, then the Qt front end,
// the application object, and the start-up every backend shares.
#include <iostream>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "app/desktop_identity.h"
#include "app/recorder.h"
#include "vcl/application.h"
#include "vcl/qt/qt_backend.h"

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  if (const auto status = veltora::AnswerInfoOption(args, std::cout, std::cerr)) {
    return *status;
  }
  if (const auto reason = vcl::qt::MissingDisplay(argc, argv)) {
    std::cerr << "cannot open a display: " << *reason << '\n';
    return 1;
  }
  vcl::qt::QtBackend backend(argc, argv);
  veltora::ApplyDesktopIdentity();
  vcl::TApplication application(backend);
  // The store of recorded games is still to come: the game is played unrecorded.
  const int status = veltora::PlayRecorded(nullptr);
  return status != 0 ? status : backend.ExitStatus();
}
