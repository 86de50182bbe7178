#include "app/command_line.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ostream>

#include "app/version.h"

namespace veltora {
namespace {

constexpr std::string_view kHelp =
    "Usage: veltora [--best] [--watch FILE [--speed N]] [--version | --help]\n"
    "VELTORA, a small arcade game: steer the star between the two lanes of the road, dodge\n"
    "the red blocks and catch the blue items. The distance is the score.\n"
    "\n"
    "  --best        open the best runs (記録一覧) beside the title window\n"
    "  --watch FILE  watch a recorded game, in windows of its own\n"
    "  --speed N     watch N times faster (N from 0.1 to 1000; 1 is real time)\n"
    "  --version     show the version and exit\n"
    "  --help        show this text and exit\n"
    "\n"
    "Every game played is kept in $XDG_DATA_HOME/veltora/games/ (by default\n"
    "~/.local/share/veltora/games/), one file per game.\n"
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

std::optional<GameOptions> ReadGameOptions(std::span<const std::string_view> args,
                                           std::ostream& err) {
  GameOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--best") {
      options.best = true;
    } else if (arg == "--watch" || arg == "--speed") {
      if (i + 1 >= args.size()) {
        err << "veltora: " << arg << " needs a value\n";
        return std::nullopt;
      }
      const std::string_view value = args[++i];
      if (arg == "--watch") {
        options.watch = std::string(value);
        continue;
      }
      // strtod, not from_chars: every standard library the game is built with has it for a
      // double. Digits and one point only, so no locale, hexadecimal or infinity comes in.
      const std::string digits(value);
      char* end = nullptr;
      const double speed = std::strtod(digits.c_str(), &end);
      const bool plain =
          !digits.empty() && digits.find_first_not_of("0123456789.") == std::string::npos;
      if (!plain || end != digits.c_str() + digits.size() || !(speed >= 0.1) || !(speed <= 1000)) {
        err << "veltora: --speed takes a number from 0.1 to 1000\n";
        return std::nullopt;
      }
      options.speed = speed;
    }
  }
  return options;
}

}  // namespace veltora
