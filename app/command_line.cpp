#include "app/command_line.h"

#include <ostream>

#include "app/version.h"

namespace veltora {
namespace {

constexpr std::string_view kHelp =
    "Usage: veltora [--version | --help]\n"
    "VELTORA, a small arcade game: steer the star between the two lanes of the road, dodge\n"
    "the red blocks and catch the blue items. The distance is the score.\n"
    "\n"
    "  --version   show the version and exit\n"
    "  --help      show this text and exit\n"
    "\n"
    "Qt's own options (-platform NAME, ...) are passed on to Qt; any other argument is\n"
    "ignored. See veltora(6).\n";

}  // namespace

std::optional<int> AnswerInfoOption(std::span<const std::string_view> args, std::ostream& out) {
  for (const std::string_view arg : args) {
    if (arg == "--version") {
      out << kProductName << ' ' << kVersion << '\n';
    } else if (arg == "--help") {
      out << kHelp;
    } else {
      continue;
    }
    out.flush();
    return out ? 0 : 1;
  }
  return std::nullopt;
}

}  // namespace veltora
