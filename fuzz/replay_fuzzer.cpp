// The whole replay on any script: the game's start-up, the commands on the virtual clock and
// the dumps, as veltora-replay runs them. No crash, no sanitizer report, an exit status of 0,
// 1 or 2, a reason on the error stream whenever the status is not 0, and an error stream that
// stays bounded and safe to print whatever the handlers fail on.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/startup.h"
#include "fuzz/printable.h"
#include "tools/replay/runner.h"
#include "tools/replay/tool.h"

namespace {

// A run ends after this many timer events, as the tool ends one after a billion: long waits
// stay quick to fuzz (some ms a run), and still reach the limit and more error lines than
// are written.
constexpr veltora::replay::RunLimits kLimits{.timerEvents = 2'000};

constexpr std::string_view kErrorLine = "error: ";
constexpr std::string_view kLastErrorLine =
    "error: further errors are counted in app.errors, not written";

void Finding(const char* what, int status, const std::string& err) {
  std::fprintf(stderr, "%s; exit status %d with the error stream [%s]\n", what, status,
               err.c_str());
  std::abort();
}

// Every line of the error stream safe to print, and no more handler errors written than the
// tool writes, the closing line last among them.
void CheckErrorStream(int status, const std::string& err) {
  std::uint64_t errorLines = 0;
  bool closed = false;
  std::size_t pos = 0;
  while (pos < err.size()) {
    const std::size_t end = std::min(err.find('\n', pos), err.size());
    const std::string_view line = std::string_view(err).substr(pos, end - pos);
    fuzz::CheckPrintable(line);
    if (line.starts_with(kErrorLine)) {
      if (closed) {
        Finding("an error line after the closing one", status, err);
      }
      closed = line == kLastErrorLine;
      ++errorLines;
    }
    pos = end + 1;
  }
  if (errorLines > veltora::replay::Runner::kMaxErrorLines + 1) {
    Finding("more error lines than the tool writes", status, err);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  static const std::vector<std::string> args{"--start", "2024-07-04T12:00:00", "-"};
  std::istringstream in(text);
  std::ostringstream out;
  std::ostringstream err;
  const int status = veltora::replay::RunTool(args, in, out, err, veltora::RunGame, {}, kLimits);
  if (status < 0 || status > 2 || (status != 0 && err.str().empty())) {
    Finding("a bad exit status", status, err.str());
  }
  CheckErrorStream(status, err.str());
  return 0;
}
