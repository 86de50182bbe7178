// A recorded game: how big it is and how fast --runs reads it. A ten-minute game of 2 000
// inputs is played headless with the recorder on, once with every wake-up on time and once
// with some of them late; the counters give the sizes, the timings --runs beside the plain
// replay of the same file (the anchor).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <optional>
#include <random>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "app/recorder.h"
#include "app/startup.h"
#include "tools/replay/runs.h"
#include "tools/replay/tool.h"
#include "vcl/application.h"
#include "vcl/controls.h"
#include "vcl/headless/headless_backend.h"

namespace {

class MemorySink : public veltora::RecordingSink {
 public:
  void Append(std::string_view lines, bool /*durable*/) override { text += lines; }
  std::string text;
};

// A player who does one thing every 300 ms or so, whatever the screen: starts from the title,
// steers (keys and clicks alike are clicks), presses OK and "戻る"; a wake-up is late by 1 to
// 9 ms in `latePercent` of them.
class TenMinuteGame {
 public:
  TenMinuteGame(int latePercent, std::uint32_t seed, bool recorded = true)
      : latePercent_(latePercent), random_(seed), recorded_(recorded) {}

  std::string Record() {
    vcl::headless::HeadlessBackend backend(vcl::EncodeLocalDateTime(2026, 12, 26, 20, 0, 0));
    backend_ = &backend;
    vcl::TApplication app(backend);
    backend.onRun = [this] { Play(); };
    backend.onMessageBox = [this](const std::string&) { Play(); };
    std::optional<veltora::Recorder> recorder;
    veltora::RunGameWith([&] {
      if (recorded_) {
        recorder.emplace(app, sink_, backend.StartClock());
      }
    });
    recorder.reset();
    return sink_.text;
  }
  int Inputs() const { return inputs_; }
  int LateWakes() const { return lateWakes_; }

 private:
  static constexpr int kInputs = 2000;
  static constexpr vcl::Millis kLength = 600'000;

  vcl::TForm* Form(std::string_view name) const {
    for (const auto& form : vcl::Application->Forms()) {
      if (form->Name == name) {
        return form.get();
      }
    }
    return nullptr;
  }
  void Click(std::string_view form, std::string_view button) {
    vcl::TForm* window = Form(form);
    vcl::Application->BringToFront(*window);
    dynamic_cast<vcl::TButton*>(window->FindComponent(button))->Click();
  }

  void Play() {
    const bool inBox = !vcl::Application->OpenMessageBoxes().empty();
    while (!backend_->QuitRequested()) {
      const vcl::Millis next = (inputs_ + 1) * (kLength / kInputs);
      const auto due = vcl::Application->Timers().NextDue();
      if (due && *due <= next) {
        const bool late = std::uniform_int_distribution<int>(0, 99)(random_) < latePercent_;
        lateWakes_ += late ? 1 : 0;
        vcl::Application->Timers().FireDue(
            *due + (late ? std::uniform_int_distribution<int>(1, 9)(random_) : 0),
            [this] { return backend_->QuitRequested(); });
        continue;
      }
      backend_->TimerClock().AdvanceTo(std::max(next, backend_->Now()));
      ++inputs_;
      if (inBox) {
        return;  // OK
      }
      if (inputs_ >= kInputs) {
        if (vcl::InputListener* input = vcl::Application->Input()) {
          input->CloseBox(*Form("Form1"));
        }
        Form("Form1")->Close();
        return;
      }
      Act();
    }
  }

  void Act() {
    if (Form("frmkiroku")->Visible) {
      return Click("frmkiroku", "btnmodoru");
    }
    if (!Form("frmMain")->Visible) {
      return Click("Form1", "Button1");
    }
    auto* start = dynamic_cast<vcl::TButton*>(Form("frmMain")->FindComponent("btnstart"));
    if (start->Caption == "スタート") {
      return Click("frmMain", "btnstart");
    }
    Click("frmMain",
          std::uniform_int_distribution<int>(0, 1)(random_) == 0 ? "Button1" : "Button2");
  }

  int latePercent_;
  std::mt19937 random_;
  bool recorded_;
  MemorySink sink_;
  vcl::headless::HeadlessBackend* backend_ = nullptr;
  int inputs_ = 0;
  int lateWakes_ = 0;
};

struct Recorded {
  std::string text;
  int inputs = 0;
  int lateWakes = 0;
};

const Recorded& GameOf(int latePercent) {
  static std::vector<std::optional<Recorded>> made(101);
  auto& game = made[static_cast<std::size_t>(latePercent)];
  if (!game) {
    TenMinuteGame play(latePercent, 19);
    std::string text = play.Record();
    game = Recorded{std::move(text), play.Inputs(), play.LateWakes()};
  }
  return *game;
}

// Its size, and what the late wake-ups added to it: the same player at the same instants
// with every wake-up on time.
void BM_RecordedTenMinuteGameSize(benchmark::State& state) {
  const Recorded& onTime = GameOf(0);
  const Recorded& late = GameOf(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    benchmark::DoNotOptimize(late.text.size());
  }
  state.counters["bytes"] = static_cast<double>(late.text.size());
  state.counters["inputs"] = late.inputs;
  state.counters["late_wakes"] = late.lateWakes;
  if (late.lateWakes > 0) {
    state.counters["bytes_per_late_wake"] =
        static_cast<double>(late.text.size() - onTime.text.size()) / late.lateWakes;
  }
}
BENCHMARK(BM_RecordedTenMinuteGameSize)->Arg(0)->Arg(1)->Arg(10)->Iterations(1);

// What recording costs while the game is played: the same ten minutes (some 54 000 ticks and
// 2 000 inputs, the game's own handlers included) with the recorder on and, the anchor, off.
void BM_PlayTenMinuteGame(benchmark::State& state) {
  const bool recorded = state.range(0) != 0;
  for (auto _ : state) {
    TenMinuteGame play(0, 19, recorded);
    benchmark::DoNotOptimize(play.Record());
  }
}
BENCHMARK(BM_PlayTenMinuteGame)->ArgName("recorded")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

class NullBuffer : public std::streambuf {
 protected:
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
};

// --runs on the ten-minute game, in process as the board calls it.
void BM_RunsOfTenMinuteGame(benchmark::State& state) {
  const Recorded& game = GameOf(0);
  std::size_t runs = 0;
  for (auto _ : state) {
    const auto result = veltora::replay::ReplayRuns(game.text);
    if (result.status != 0) {
      state.SkipWithError(result.error.c_str());
      break;
    }
    runs = result.runs.size();
  }
  state.counters["runs"] = static_cast<double>(runs);
}
BENCHMARK(BM_RunsOfTenMinuteGame)->Unit(benchmark::kMillisecond);

// The anchor: the plain replay of the same file, its dumps thrown away (it has none).
void BM_ReplayOfTenMinuteGame(benchmark::State& state) {
  const Recorded& game = GameOf(0);
  NullBuffer sink;
  std::ostream out(&sink);
  std::ostringstream err;
  const std::vector<std::string> args{"-"};
  for (auto _ : state) {
    std::istringstream in(game.text);
    if (veltora::replay::RunTool(args, in, out, err, veltora::RunGame) != 0) {
      state.SkipWithError("the replay failed");
      break;
    }
  }
}
BENCHMARK(BM_ReplayOfTenMinuteGame)->Unit(benchmark::kMillisecond);

}  // namespace
