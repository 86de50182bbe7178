// The command line of veltora-replay: options, reading the script, and the run from start-up
// to exit status.
#pragma once

#include <functional>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "tools/replay/pictures.h"
#include "tools/replay/runner.h"
#include "vcl/rtl.h"

namespace veltora::replay {

extern const char kUsage[];

struct Options {
  bool help = false;
  std::optional<vcl::TDateTime> start;  // the local time at virtual time 0
  std::string script = "-";             // "-" for standard input
  std::optional<std::string> pictures;  // the folder of --pictures
};

// The options of the command line (program name left out), or why it is bad.
std::variant<Options, std::string> ParseCommandLine(std::span<const std::string> args);

// "YYYY-MM-DDTHH:MM:SS" as a local date and time; nothing for another text or a date that
// does not exist.
std::optional<vcl::TDateTime> ParseStartTime(std::string_view text);

// Creates the program's forms and runs vcl::Application; 0, or 1 after a start-up failure
// has been reported. The tool uses veltora::RunGame.
using StartUp = std::function<int()>;

// The whole tool, returning its exit status: 0 when the script ran to its end or the main
// window was closed, 2 for a bad command line or script, 1 for any other failure (out of
// memory included). `makePictures` is what --pictures draws with; without it the option fails.
int RunTool(std::span<const std::string> args, std::istream& in, std::ostream& out,
            std::ostream& err, const StartUp& startUp, const MakePictureBackend& makePictures = {},
            RunLimits limits = {});

// Whether the command line is a good one with --pictures.
bool AsksForPictures(std::span<const std::string> args);

}  // namespace veltora::replay
