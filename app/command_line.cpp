#include "app/command_line.h"

#include <cerrno>
#include <cstring>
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

std::optional<int> AnswerInfoOption(std::span<const std::string_view> args, std::ostream& out,
                                    std::ostream& err) {
  for (const std::string_view arg : args) {
    if (arg == "--version") {
      out << kProductName << ' ' << kVersion << '\n';
    } else if (arg == "--help") {
      out << kHelp;
    } else {
      continue;
    }
    errno = 0;
    out.flush();
    if (!out) {
      // Never lost silently: a closed output, a full disk, a closed pipe with SIGPIPE ignored.
      err << "veltora: cannot write the output: "
          << (errno != 0 ? std::strerror(errno) : "the write failed") << '\n';
      return 1;
    }
    return 0;
  }
  return std::nullopt;
}

}  // namespace veltora
