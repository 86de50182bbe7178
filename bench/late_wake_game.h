// A game played headless on the virtual clock by a scripted player, recorded: its inputs come
// at given instants, its wake-ups on time except those a lateness rule makes late. Measuring
// what late wake-ups add to a recording, and testing it, both play it; PlayHeadless is the
// recorded headless game the recorder's tests also play.
#pragma once

#include <algorithm>
#include <climits>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

#include "app/recorder.h"
#include "app/startup.h"
#include "tools/replay/dump.h"
#include "vcl/application.h"
#include "vcl/controls.h"
#include "vcl/headless/headless_backend.h"

namespace veltora::late_wake {

class MemorySink : public RecordingSink {
 public:
  void Append(std::string_view lines, bool /*durable*/) override { text += lines; }
  std::string text;
};

// Runs the game on a headless backend from `start`: `play` is the message loop's and each
// box's (it returns once the box is to be dismissed); with a sink, the game is recorded there.
inline void PlayHeadless(vcl::TDateTime start, RecordingSink* sink,
                         const std::function<void(vcl::headless::HeadlessBackend&)>& play) {
  vcl::headless::HeadlessBackend backend(start);
  vcl::TApplication app(backend);
  backend.onRun = [&] { play(backend); };
  backend.onMessageBox = [&](const std::string&) { play(backend); };
  backend.onException = [](const std::string&) {};
  std::optional<Recorder> recorder;
  RunGameWith([&] {
    if (sink != nullptr) {
      recorder.emplace(app, *sink, backend.StartClock());
    }
  });
  recorder.reset();
}

class ScriptedGame {
 public:
  // How late the wake-up numbered `wake` (from 0), for the ticks due at `due`, comes.
  using Lateness = std::function<vcl::Millis(int wake, vcl::Millis due)>;
  // The player's input at an instant, where the screen takes it; a box is always OK'd.
  using Act = std::function<void(ScriptedGame&)>;

  // Inputs at `inputsAt` (increasing); after the last, the main window is closed.
  ScriptedGame(std::vector<vcl::Millis> inputsAt, Act act, Lateness lateness, bool recorded = true)
      : inputsAt_(std::move(inputsAt)),
        act_(std::move(act)),
        lateness_(std::move(lateness)),
        recorded_(recorded) {}

  std::string Record() {
    PlayHeadless(vcl::EncodeLocalDateTime(2026, 12, 26, 20, 0, 0), recorded_ ? &sink_ : nullptr,
                 [this](vcl::headless::HeadlessBackend& backend) {
                   backend_ = &backend;
                   Play();
                 });
    return sink_.text;
  }
  int LateWakes() const { return lateWakes_; }
  int Inputs() const { return inputs_; }
  // The windows at the last input, as a dump shows them, before the main window's close.
  const std::string& EndState() const { return endState_; }

  static vcl::TForm* Form(std::string_view name) {
    for (const auto& form : vcl::Application->Forms()) {
      if (form->Name == name) {
        return form.get();
      }
    }
    return nullptr;
  }
  // A click as the player's: the window comes to the front first.
  static void Click(std::string_view form, std::string_view button) {
    vcl::TForm* window = Form(form);
    vcl::Application->BringToFront(*window);
    dynamic_cast<vcl::TButton*>(window->FindComponent(button))->Click();
  }

 private:
  void Play() {
    const bool inBox = !vcl::Application->OpenMessageBoxes().empty();
    vcl::TimerQueue& timers = vcl::Application->Timers();
    while (!backend_->QuitRequested()) {
      // The last input closes the main window; an OK that took it leaves the close to come
      // at once, out of the box.
      const std::size_t left = inputsAt_.size() - std::min<std::size_t>(inputs_, inputsAt_.size());
      const vcl::Millis next = inputsAt_[inputsAt_.size() - std::max<std::size_t>(left, 1)];
      if (!wakeAt_) {
        const auto due = timers.NextDue();
        if (due && *due <= next) {
          const vcl::Millis late = lateness_(wakes_++, *due);
          lateWakes_ += late > 0 ? 1 : 0;
          wakeAt_ = *due + late;
        }
      }
      // A wake-up late past the next input comes after it: the input finds ticks overdue.
      if (wakeAt_ && *wakeAt_ <= next) {
        const vcl::Millis at = std::max(*wakeAt_, backend_->Now());
        wakeAt_.reset();
        timers.FireDue(at, [this] { return backend_->QuitRequested(); });
        continue;
      }
      backend_->TimerClock().AdvanceTo(std::max(next, backend_->Now()));
      ++inputs_;
      if (inBox) {
        return;  // OK
      }
      if (left <= 1) {
        endState_ = veltora::replay::DumpState(*vcl::Application, timers.Now());
        if (vcl::InputListener* input = vcl::Application->Input()) {
          input->CloseBox(*Form("Form1"));
        }
        Form("Form1")->Close();
        return;
      }
      act_(*this);
    }
  }

  std::vector<vcl::Millis> inputsAt_;
  Act act_;
  Lateness lateness_;
  bool recorded_;
  MemorySink sink_;
  vcl::headless::HeadlessBackend* backend_ = nullptr;
  std::optional<vcl::Millis> wakeAt_;
  int inputs_ = 0;
  int wakes_ = 0;
  int lateWakes_ = 0;
  std::string endState_;
};

// The player of a race: from the title into a run, then steering left and right in turn,
// OK on the box at the end of a run and "戻る" on the record window.
inline ScriptedGame::Act Racer() {
  return [turn = 0](ScriptedGame& /*game*/) mutable {
    if (ScriptedGame::Form("frmkiroku")->Visible) {
      return ScriptedGame::Click("frmkiroku", "btnmodoru");
    }
    if (!ScriptedGame::Form("frmMain")->Visible) {
      return ScriptedGame::Click("Form1", "Button1");
    }
    auto* start =
        dynamic_cast<vcl::TButton*>(ScriptedGame::Form("frmMain")->FindComponent("btnstart"));
    if (start->Caption == "スタート") {
      return ScriptedGame::Click("frmMain", "btnstart");
    }
    ScriptedGame::Click("frmMain", ++turn % 2 == 0 ? "Button1" : "Button2");
  };
}

// Inputs every `every` ms from `first` up to `until`.
inline std::vector<vcl::Millis> InputsEvery(vcl::Millis first, vcl::Millis every,
                                            vcl::Millis until) {
  std::vector<vcl::Millis> at;
  for (vcl::Millis t = first; t <= until; t += every) {
    at.push_back(t);
  }
  return at;
}

// Only the first wake-up for ticks due at or after `from` comes late, by `late`.
inline ScriptedGame::Lateness OneLateWakeFrom(vcl::Millis from, vcl::Millis late) {
  return [from, late, done = false](int /*wake*/, vcl::Millis due) mutable -> vcl::Millis {
    if (done || due < from) {
      return 0;
    }
    done = true;
    return late;
  };
}

// One late wake-up in a game, played twice: what it adds is the difference in bytes.
struct LateWakeCase {
  std::string name;
  std::vector<vcl::Millis> inputsAt;
  bool racing = false;       // the player races; otherwise stays on the title
  vcl::Millis lateFrom = 0;  // the first wake-up for ticks due from then on is late
  vcl::Millis late = 0;
};

inline bool IsInputLine(std::string_view line) {
  return !line.starts_with("wait ") && !line.starts_with("hold ") && !line.starts_with("game ");
}

// The bytes of the time lines (`wait`, `hold`) of `recording` up to the end of its input
// line numbered `inputs` (from 1), or up to `before` when that comes first; with `counted`,
// how many input lines that took.
inline std::size_t TimeBytesThroughInput(std::string_view recording, int inputs,
                                         std::size_t before = std::string_view::npos,
                                         int* counted = nullptr) {
  std::size_t at = 0;
  std::size_t bytes = 0;
  int seen = 0;
  while (at < std::min(recording.size(), before) && seen < inputs) {
    const std::size_t end = std::min(recording.find('\n', at), recording.size() - 1) + 1;
    const std::string_view line = recording.substr(at, end - at);
    if (line.starts_with("wait ") || line.starts_with("hold ")) {
      bytes += line.size();
    } else if (!line.starts_with("game ")) {
      ++seen;
    }
    at = end;
  }
  if (counted != nullptr) {
    *counted = seen;
  }
  return bytes;
}

struct LateWakeCost {
  std::string onTime;
  std::string late;
  int lateWakes = 0;
  std::string lateEndState;  // the late game's windows at its last input
  // What the late wake-up itself adds: the time lines of the two recordings up to the first
  // input after the late ticks fired, so that a late tick that changed the game (a run
  // ending a tick later, other inputs) does not count.
  long long Added() const {
    int inputs = 0;
    // From the hold to the wait that fires the late ticks, an input may come (the wake-up
    // was late past it): counted up to the input after that wait.
    TimeBytesThroughInput(late, INT_MAX, FiringWait(), &inputs);
    return static_cast<long long>(TimeBytesThroughInput(late, inputs + 1)) -
           static_cast<long long>(TimeBytesThroughInput(onTime, inputs + 1));
  }
  // Where the line of the wait that fires the late ticks starts: the first `wait` from the
  // first `hold` on, or a `hold MS LATE THEN`, which holds it.
  std::size_t FiringWait() const {
    for (std::size_t at = late.find("\nhold ") + 1; at != 0 && at < late.size();) {
      const std::size_t end = std::min(late.find('\n', at), late.size());
      const std::string_view line = std::string_view(late).substr(at, end - at);
      if (line.starts_with("wait ") ||
          (line.starts_with("hold ") && std::ranges::count(line, ' ') == 3)) {
        return at;
      }
      at = end + 1;
    }
    return std::string_view::npos;
  }
  // The whole recordings' difference, the game's changes after the late wake-up included.
  long long WholeAdded() const {
    return static_cast<long long>(late.size()) - static_cast<long long>(onTime.size());
  }
};

inline LateWakeCost Measure(const LateWakeCase& c) {
  const auto play = [&c](const ScriptedGame::Lateness& lateness) {
    ScriptedGame game(c.inputsAt, c.racing ? Racer() : ScriptedGame::Act([](ScriptedGame&) {}),
                      lateness);
    std::string text = game.Record();
    return std::make_tuple(std::move(text), game.LateWakes(), game.EndState());
  };
  LateWakeCost cost;
  cost.onTime = std::get<0>(play([](int, vcl::Millis) -> vcl::Millis { return 0; }));
  std::tie(cost.late, cost.lateWakes, cost.lateEndState) =
      play(OneLateWakeFrom(c.lateFrom, c.late));
  return cost;
}

// The realistic shapes of a late wake-up: alone in a long span on the title (the title's
// timer ticks every 500 ms, so the waits around it run to 4, 5 and 7 digits), between the
// inputs of a race with one timer due (the 100 ms one) or several at once, and late past the
// next inputs into the end of a run; each 1, 50 and 999 ms late.
inline std::vector<LateWakeCase> LateWakeCases() {
  struct Shape {
    const char* name;
    std::vector<vcl::Millis> inputsAt;
    bool racing;
    vcl::Millis lateFrom;
  };
  const std::vector<vcl::Millis> race = [] {
    std::vector<vcl::Millis> at{1000, 1500};
    const auto steering = InputsEvery(1800, 300, 60'000);
    at.insert(at.end(), steering.begin(), steering.end());
    return at;
  }();
  const Shape shapes[] = {
      {"title_quiet_4s", {4'000}, false, 2'000},
      {"title_quiet_2min", {120'000}, false, 60'000},
      {"title_quiet_40min", {2'400'000}, false, 1'200'000},
      {"race_one_timer", race, true, 10'250},
      {"race_five_timers", race, true, 10'950},
      // The ten-minute game's wake-up due at 107.7 s: 999 ms late, it spans four inputs and
      // its tick ends the run, so that the wait firing it opens the end-of-run box.
      {"race_into_the_end_of_the_run", InputsEvery(300, 300, 111'000), true, 107'700},
  };
  std::vector<LateWakeCase> cases;
  for (const Shape& shape : shapes) {
    for (const vcl::Millis late : {1, 50, 999}) {
      cases.push_back({std::string(shape.name) + "_late_" + std::to_string(late), shape.inputsAt,
                       shape.racing, shape.lateFrom, late});
    }
  }
  return cases;
}

}  // namespace veltora::late_wake
