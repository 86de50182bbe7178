// The web page's module: the game on the page's desktop, the replay tool on the virtual
// clock (the replay hook of web/veltora.js), the runs of a kept game, and a kept game watched.
// The page makes a fresh instance of the module for each, so that no two share the one
// Application or the forms.
#include <emscripten.h>

#include <charconv>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/best_window.h"
#include "app/game_store.h"
#include "app/recorder.h"
#include "app/startup.h"
#include "app/watch.h"
#include "forms/game2/game2.h"
#include "forms/miti/miti.h"
#include "tools/replay/pictures.h"
#include "tools/replay/runs.h"
#include "tools/replay/tool.h"
#include "vcl/application.h"
#include "vcl/web/page.h"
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

// The best runs of the kept games, from the page (web/games.js), which finds each game's
// runs in an instance of its own: one line per run, "FILE DISTANCE ENDED SECONDS CENTRE
// NUMBER". The game sleeps meanwhile, as the desktop's does while its helper answers.
EM_ASYNC_JS(int, veltora_web_best_runs, (), {
  let lines = "";
  try {
    lines = Module['bestRuns'] ? String(await Module['bestRuns']()) : "";
  } catch (error) {
    console.warn('VELTORA cannot list the best runs:', error);
  }
  Module['bestRunsLines'] = lines;
  return lengthBytesUTF8(lines) + 1;
});

EM_JS(void, veltora_web_take_best_runs, (char* buffer, int size), {
  stringToUTF8(Module['bestRunsLines'], buffer, size);
  Module['bestRunsLines'] = "";
});

// The watch button: the page watches the game FILE once this click is over.
EM_JS(void, veltora_web_watch, (const char* file), {
  const name = UTF8ToString(file);
  if (Module['watch']) {
    setTimeout(
        function() { Module['watch'](name); }, 0);
  }
});

// The watched game's virtual clock moves to `ms`: what the page is told from now on, it
// shows `ms` after the watch began (web/veltora.js paces it at real time).
EM_JS(void, veltora_web_watch_time, (double ms), {
  if (Module['onWatchTime']) {
    Module['onWatchTime'](ms);
  }
});

std::vector<veltora::StoredRun> ReadBestRunLines(const std::string& lines) {
  std::vector<veltora::StoredRun> runs;
  std::istringstream in(lines);
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    veltora::StoredRun run;
    int centre = 0;
    if (fields >> run.file >> run.distance >> run.ended >> run.seconds >> centre >> run.number) {
      run.centre = centre != 0;
      runs.push_back(std::move(run));
    }
  }
  return runs;
}

void OpenBestRuns() {
  const int size = veltora_web_best_runs();
  std::string lines(static_cast<std::size_t>(size), '\0');
  veltora_web_take_best_runs(lines.data(), size);
  lines.resize(lines.find('\0'));
  veltora::ShowBestRuns(veltora::BestFirst(ReadBestRunLines(lines)),
                        [](const veltora::StoredRun& run) { veltora_web_watch(run.file.c_str()); });
}

// The virtual clock of a watched game: each move is told to the page before the ticks it
// brings fire.
class WatchedClock final : public vcl::Clock {
 public:
  explicit WatchedClock(vcl::Clock& virtualTime) : time_(virtualTime) {}
  vcl::Millis Now() const override { return time_.Now(); }
  void AdvanceTo(vcl::Millis due) override {
    if (due > time_.Now()) {
      veltora_web_watch_time(static_cast<double>(due));
    }
    time_.AdvanceTo(due);
  }

 private:
  vcl::Clock& time_;
};

// A recorded game replayed at once on the virtual clock, its windows on the page's desktop
// as the live game shows them, every change stamped with its virtual instant.
class WatchBackend final : public veltora::replay::ViewedBackend {
 public:
  explicit WatchBackend(vcl::TDateTime start)
      : WatchBackend(start, std::make_unique<vcl::web::WebBackend>()) {}

  vcl::Clock& TimerClock() override { return clock_; }

  // Shown as the game shows it; the recording's `ok` closes it.
  void RunMessageBox(const std::string& text) override {
    const int box = veltora_page_open_box(0, text.c_str(), 0);
    HeadlessBackend::RunMessageBox(text);
    veltora_page_close_box(box);
  }

  void TakePictures() override {}
  bool AllSaved() const override { return true; }

 private:
  WatchBackend(vcl::TDateTime start, std::unique_ptr<vcl::web::WebBackend> view)
      : ViewedBackend(start, *view),
        clock_(HeadlessBackend::TimerClock()),
        view_(std::move(view)) {}

  WatchedClock clock_;
  std::unique_ptr<vcl::web::WebBackend> view_;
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
    // B on the title window opens the best runs: the application's key, not Form1's.
    return veltora::PlayRecorded(&sink, [&backend] {
      backend.ClaimApplicationKey(*Form1, vcl::LetterKey('B'), OpenBestRuns);
    });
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

// What the store lists of a kept game (ReadGame): "ok" and a line per finished run, "DISTANCE
// ENDED SECONDS CENTRE NUMBER", or "skip WHY" for a game that is not a sound recording.
EMSCRIPTEN_KEEPALIVE const char* veltora_game_runs(const char* text) {
  const veltora::GameReading reading =
      veltora::ReadGame(text != nullptr ? text : "", [](std::string_view game) {
        const auto found =
            veltora::replay::ReplayRuns(game, {veltora::replay::kMaxTimerEventsOfAKeptGame});
        veltora::FoundRuns runs{found.status, found.error, {}};
        for (const auto& run : found.runs) {
          runs.runs.push_back({run.distance, run.ended, run.centre});
        }
        return runs;
      });
  std::ostringstream out;
  if (!reading.problem.empty()) {
    out << "skip " << reading.problem << '\n';
  } else {
    out << "ok\n";
    for (const veltora::StoredRun& run : reading.runs) {
      out << run.distance << ' ' << run.ended << ' ' << run.seconds << ' ' << (run.centre ? 1 : 0)
          << ' ' << run.number << '\n';
    }
  }
  replayOutput = out.str();
  return replayOutput.c_str();
}

// Replays a recorded game at once for the page to watch: its windows go to the page's
// desktop, each change told after the virtual instant it belongs to (veltora_web_watch_time),
// every title bar marked as a replay. Returns the replay's exit status; nothing is recorded.
EMSCRIPTEN_KEEPALIVE int veltora_watch(const char* text) {
  std::string script = text != nullptr ? text : "";
  // Up to its last whole line, as the store reads it.
  script.erase(script.rfind('\n') == std::string::npos ? 0 : script.rfind('\n') + 1);
  std::istringstream in(script);
  std::ostringstream dumps;  // a recording has none
  std::ostringstream err;
  // The page's backend comes in by the door --pictures opens; it draws no pictures, so the
  // folder is only checked, never written.
  const std::string args[] = {"--pictures", "/tmp", "-"};
  const int status = veltora::replay::RunTool(
      args, in, dumps, err,
      [] {
        return veltora::RunGameWith([] {
          for (const auto& form : vcl::Application->Forms()) {
            form->Caption = form->Caption.get() + std::string(veltora::kWatchingMark);
          }
        });
      },
      [](vcl::TDateTime start, const std::string& /*dir*/, std::ostream& /*err*/) {
        return std::make_unique<WatchBackend>(start);
      },
      // No longer a game than the best runs list.
      {veltora::replay::kMaxTimerEventsOfAKeptGame});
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
