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

#include "tools/replay/header.h"
#include "tools/replay/pictures.h"
#include "tools/replay/runner.h"
#include "tools/replay/runs.h"
#include "vcl/rtl.h"

namespace veltora::replay {

extern const char kUsage[];

struct Options {
  bool help = false;
  std::optional<vcl::TDateTime> start;  // the local time at virtual time 0
  std::string script = "-";             // "-" for standard input
  std::optional<std::string> pictures;  // the folder of --pictures
  bool runs = false;                    // --runs: print the finished runs instead of dumps
};

// The options of the command line (program name left out), or why it is bad.
std::variant<Options, std::string> ParseCommandLine(std::span<const std::string> args);

// Creates the program's forms and runs vcl::Application; 0, or 1 after a start-up failure
// has been reported. The tool uses veltora::RunGame.
using StartUp = std::function<int()>;

// The whole tool, returning its exit status: 0 when the script ran to its end or the main
// window was closed, 2 for a bad command line or script, 1 for any other failure (out of
// memory included). `makePictures` is what --pictures draws with; without it the option fails.
// With --runs, `runs` (when given) hears of each finished run, printed as well.
int RunTool(std::span<const std::string> args, std::istream& in, std::ostream& out,
            std::ostream& err, const StartUp& startUp, const MakePictureBackend& makePictures = {},
            RunLimits limits = {}, RunsRequest* runs = nullptr);

// Whether the command line is a good one with --pictures.
bool AsksForPictures(std::span<const std::string> args);

}  // namespace veltora::replay
