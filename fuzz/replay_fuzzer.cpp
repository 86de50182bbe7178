// The whole replay on any script: the game's start-up, the commands on the virtual clock and
// the dumps, as veltora-replay runs them. No crash, no sanitizer report, an exit status of 0,
// 1 or 2, and a reason on the error stream whenever the status is not 0.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/startup.h"
#include "tools/replay/script.h"
#include "tools/replay/tool.h"

namespace {

// Scripts that wait longer than this in all are skipped: an hour of virtual time is some
// thousands of ticks per timer, which makes one run too slow to fuzz.
constexpr vcl::Millis kMostWaited = 60 * 60 * 1000;

vcl::Millis TotalWait(std::string_view text) {
  vcl::Millis total = 0;
  const veltora::replay::Script script = veltora::replay::ParseScript(text);
  for (const veltora::replay::Script::Step& step : script.steps) {
    const veltora::replay::Command& command = script.commands[step.command];
    if (command.kind == veltora::replay::CommandKind::Wait) {
      total += command.ms;  // at most 15 digits each: no overflow for a fuzzer's input
      if (total > kMostWaited) {
        break;
      }
    }
  }
  return total;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (TotalWait(text) > kMostWaited) {
    return 0;
  }
  static const std::vector<std::string> args{"--start", "2024-07-04T12:00:00", "-"};
  std::istringstream in(text);
  std::ostringstream out;
  std::ostringstream err;
  const int status = veltora::replay::RunTool(args, in, out, err, veltora::RunGame);
  if (status < 0 || status > 2 || (status != 0 && err.str().empty())) {
    std::fprintf(stderr, "exit status %d with the error stream [%s]\n", status, err.str().c_str());
    std::abort();
  }
  return 0;
}
