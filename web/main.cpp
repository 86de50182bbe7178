// The web page's module: the game on the page's desktop, and the replay tool on the virtual
// clock (the replay hook of web/veltora.js). The page makes a fresh instance of the module
// for each, so the two never share the one Application or the forms.
#include <emscripten.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/recorder.h"
#include "app/startup.h"
#include "forms/miti/miti.h"
#include "tools/replay/tool.h"
#include "vcl/application.h"
#include "vcl/web/web_backend.h"

namespace {

// What the last replay printed, held until the page has read it.
std::string replayOutput;
std::string replayErrors;

// The recording goes to the page's onRecording (web/veltora.js), which keeps it.
EM_JS(void, veltora_web_recording, (const char* lines, int length, int durable), {
  if (Module['onRecording']) {
    Module['onRecording'](UTF8ToString(lines, length), durable != 0);
  }
});

class PageSink : public veltora::RecordingSink {
 public:
  void Append(std::string_view lines, bool durable) override {
    veltora_web_recording(lines.data(), static_cast<int>(lines.size()), durable ? 1 : 0);
  }
};

}  // namespace

extern "C" {

// Plays the game until its title window is closed; the page's desktop shows it, and the game
// is recorded for the page. Returns the program's exit status. A start distance above 0 is
// the measuring tool's: the first run starts there, at that distance's pace (1000: the 50 ms
// pace), the page hears how late each timer tick fires, and nothing is recorded.
EMSCRIPTEN_KEEPALIVE int veltora_play(int startDistance) {
  vcl::web::WebBackend backend(/*reportTickLateness=*/startDistance > 0);
  vcl::TApplication application(backend);
  if (startDistance <= 0) {
    PageSink sink;
    return veltora::PlayRecorded(&sink);
  }
  return veltora::RunGameWith(
      [startDistance] { frmMain->lblmetru->Caption = vcl::IntToStr(startDistance); });
}

// Runs a replay script exactly as `veltora-replay --start START -` does with the script on
// its standard input (an empty START: the current time); returns the exit status and keeps
// what it printed for veltora_replay_output and veltora_replay_errors.
EMSCRIPTEN_KEEPALIVE int veltora_replay(const char* script, const char* start) {
  std::vector<std::string> args;
  if (start != nullptr && *start != '\0') {
    args = {"--start", start};
  }
  args.emplace_back("-");
  std::istringstream in(script != nullptr ? script : "");
  std::ostringstream out;
  std::ostringstream err;
  const int status = veltora::replay::RunTool(args, in, out, err, veltora::RunGame);
  replayOutput = out.str();
  replayErrors = err.str();
  return status;
}

EMSCRIPTEN_KEEPALIVE const char* veltora_replay_output() {
  return replayOutput.c_str();
}

EMSCRIPTEN_KEEPALIVE const char* veltora_replay_errors() {
  return replayErrors.c_str();
}

}  // extern "C"
