// The recorder against the replay tool: a game played "live" on the headless backend, with
// inputs at random instants and wake-ups that come late, is recorded; the recording, replayed,
// must show at every input exactly the state the live game showed then.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/recorder.h"
#include "app/startup.h"
#include "bench/late_wake_game.h"
#include "support.h"
#include "tools/replay/dump.h"
#include "tools/replay/runs.h"
#include "vcl/application.h"
#include "vcl/controls.h"
#include "vcl/headless/headless_backend.h"

namespace {

using veltora::Recorder;
using veltora::RecordingSink;

class MemorySink : public RecordingSink {
 public:
  void Append(std::string_view lines, bool durable) override {
    text += lines;
    if (durable) {
      durableUpTo = text.size();
      ++durableCalls;
    }
  }
  std::string text;
  std::size_t durableUpTo = 0;
  int durableCalls = 0;
};

struct LivePlay {
  std::uint32_t seed = 1;
  vcl::Millis length = 180'000;  // virtual ms of play before Form1 is closed
  int latePercent = 0;           // of wake-ups that come late
  vcl::Millis mostLate = 300;
  bool stalls = false;  // three 300 ms stops of the whole game
};

// Plays the game as a player and a loaded machine would: wake-ups at the due time or late,
// clicks and keys (as the clicks they make), closes, raises and OKs at random instants,
// only where a real window would take them. Before each input it notes the state the windows
// show (a dump); the recording goes to `sink`.
class LiveGame {
 public:
  LiveGame(const LivePlay& play, RecordingSink& sink)
      : play_(play), sink_(sink), random_(play.seed) {}

  std::string Run() {
    veltora::late_wake::PlayHeadless(Start(), &sink_,
                                     [this](vcl::headless::HeadlessBackend& backend) {
                                       backend_ = &backend;
                                       Play();
                                     });
    return dumps_;
  }

  static vcl::TDateTime Start() {
    return vcl::EncodeLocalDateTime(2026, 12, 26, 23, 59, 30) + std::chrono::milliseconds(250);
  }
  int RunsEnded() const { return runsEnded_; }

 private:
  vcl::TForm* FormNamed(const std::string& name) {
    for (const auto& form : vcl::Application->Forms()) {
      if (form->Name == name) {
        return form.get();
      }
    }
    return nullptr;
  }

  int Chance(int most) { return std::uniform_int_distribution<int>(0, most - 1)(random_); }

  // The clock moves on to `t`; nothing fires.
  void MoveTo(vcl::Millis t) { backend_->TimerClock().AdvanceTo(t); }

  // One wake-up at `t`: every tick due by then fires, in order, with the clock at `t`.
  void Wake(vcl::Millis t) {
    vcl::Application->Timers().FireDue(t, [this] { return backend_->QuitRequested(); });
  }

  void NoteState() { dumps_ += veltora::replay::DumpState(*vcl::Application, backend_->Now()); }

  // The loop of the program, or of an open box: it returns when the box is dismissed.
  void Play() {
    const bool inBox = !vcl::Application->OpenMessageBoxes().empty();
    if (inBox && vcl::Application->OpenMessageBoxes().back() == "終了！") {
      ++runsEnded_;
    }
    while (!backend_->QuitRequested()) {
      vcl::TimerQueue& timers = vcl::Application->Timers();
      const vcl::Millis now = backend_->Now();
      const auto due = timers.NextDue();
      // The next input comes within a second or so; a wake-up comes first when one is due.
      const vcl::Millis inputAt = now + Chance(600);
      if (due && *due <= inputAt) {
        vcl::Millis late =
            Chance(100) < play_.latePercent ? 1 + Chance(static_cast<int>(play_.mostLate)) : 0;
        if (play_.stalls && stallsLeft_ > 0 && *due >= nextStall_) {
          late = 300;
          --stallsLeft_;
          nextStall_ += play_.length / 4;
        }
        Wake(std::max(*due + late, now));
        continue;
      }
      MoveTo(inputAt);
      if (inBox) {
        if (Chance(4) == 0) {
          NoteState();
          return;  // OK: the application tells the recorder once the box is gone
        }
        continue;
      }
      if (backend_->Now() >= play_.length) {
        NoteState();
        Close(*vcl::Application->MainForm());
        return;
      }
      Act();
    }
  }

  void Close(vcl::TForm& form) {
    vcl::Application->Input()->CloseBox(form);
    vcl::Application->Dispatch([&form] { form.Close(); });
  }

  // One input of the player, where a window would take it.
  void Act() {
    static const char* const kButtons[][2] = {{"Form1", "Button1"},      {"frmMain", "btnstart"},
                                              {"frmMain", "Button1"},    {"frmMain", "Button1"},
                                              {"frmMain", "Button2"},    {"frmMain", "Button2"},
                                              {"frmkiroku", "btnmodoru"}};
    const int what = Chance(20);
    if (what == 0) {
      const char* const names[] = {"Form1", "frmMain", "frmkiroku"};
      vcl::TForm* form = FormNamed(names[Chance(3)]);
      if (form->Visible && vcl::Application->FrontForm() != form) {
        NoteState();
        vcl::Application->Input()->Raised(*form);
        vcl::Application->BringToFront(*form);
      }
      return;
    }
    if (what == 1) {
      vcl::TForm* form = FormNamed(Chance(2) == 0 ? "frmMain" : "frmkiroku");
      if (form->Visible) {
        NoteState();
        Close(*form);
      }
      return;
    }
    const auto& [formName, buttonName] = kButtons[Chance(7)];
    vcl::TForm* form = FormNamed(formName);
    auto* button = dynamic_cast<vcl::TButton*>(form->FindComponent(buttonName));
    if (form->Visible && button->Visible) {
      NoteState();
      // A click on a window brings it to the front first, as the replay's click does.
      vcl::Application->BringToFront(*form);
      button->Click();
    }
  }

  LivePlay play_;
  RecordingSink& sink_;
  std::mt19937 random_;
  vcl::headless::HeadlessBackend* backend_ = nullptr;
  std::string dumps_;
  int runsEnded_ = 0;
  int stallsLeft_ = 3;
  vcl::Millis nextStall_ = 20'000;
};

// The recording with a dump before each input: where the live game noted its state.
std::string WithDumps(const std::string& recording) {
  std::string script;
  std::size_t pos = 0;
  while (pos < recording.size()) {
    const std::size_t end = recording.find('\n', pos) + 1;
    const std::string_view line(recording.data() + pos, end - pos);
    if (!line.starts_with("wait ") && !line.starts_with("hold ") && !line.starts_with("game ")) {
      script += "dump\n";
    }
    script += line;
    pos = end;
  }
  return script;
}

void ExpectReplaysAsPlayed(const LivePlay& play) {
  MemorySink sink;
  LiveGame live(play, sink);
  const std::string liveDumps = live.Run();
  ASSERT_GT(live.RunsEnded(), 1) << "the play should end some runs";
  // Only the commands of a recording, ending with the main window's close.
  EXPECT_TRUE(sink.text.starts_with("game 1.0.0.0 2026-12-26T23:59:30.250"));
  EXPECT_TRUE(sink.text.ends_with("\nclose Form1\n")) << sink.text.substr(sink.text.size() - 100);
  EXPECT_EQ(sink.durableUpTo, sink.text.size());
  const auto replayed = replay_test::ReplayGame(WithDumps(sink.text));
  // RECORDER_TEST_KEEP=PREFIX keeps the script and the live dumps, to look at a failure.
  if (std::getenv("RECORDER_TEST_KEEP") != nullptr) {
    std::ofstream(std::string(std::getenv("RECORDER_TEST_KEEP")) + std::to_string(play.seed))
        << WithDumps(sink.text);
    std::ofstream(std::string(std::getenv("RECORDER_TEST_KEEP")) + std::to_string(play.seed) +
                  ".live")
        << liveDumps;
  }
  EXPECT_EQ(replayed.status, 0);
  EXPECT_EQ(replayed.err, "");
  // Compared dump by dump, so that a failure shows where the two parted.
  const auto liveStates = replay_test::ParseDumps(liveDumps);
  const auto replayedStates = replay_test::ParseDumps(replayed.out);
  ASSERT_EQ(liveStates.size(), replayedStates.size());
  for (std::size_t i = 0; i < liveStates.size(); ++i) {
    ASSERT_EQ(liveStates[i].header, replayedStates[i].header) << "dump " << i;
    ASSERT_EQ(liveStates[i].lines, replayedStates[i].lines) << "dump " << i;
  }
  // Every run the live game ended and closed is a finished run of the recording.
  const auto runs = veltora::replay::ReplayRuns(sink.text);
  EXPECT_EQ(runs.status, 0) << runs.error;
  EXPECT_GE(static_cast<int>(runs.runs.size()), live.RunsEnded() - 1);
}

TEST(Recorder, ReplaysAsPlayedWithEveryTickOnTime) {
  for (std::uint32_t seed : {1u, 2u, 3u}) {
    SCOPED_TRACE(seed);
    ExpectReplaysAsPlayed({.seed = seed});
  }
}

TEST(Recorder, ReplaysAsPlayedWithLateWakeUps) {
  for (std::uint32_t seed : {4u, 5u, 6u}) {
    SCOPED_TRACE(seed);
    ExpectReplaysAsPlayed({.seed = seed, .latePercent = 30, .mostLate = 120});
  }
}

TEST(Recorder, ReplaysAsPlayedThroughThreeStopsOf300Ms) {
  for (std::uint32_t seed : {7u, 8u}) {
    SCOPED_TRACE(seed);
    ExpectReplaysAsPlayed({.seed = seed, .latePercent = 2, .stalls = true});
  }
}

TEST(Recorder, WritesTheHeaderWithMillisecondsAndTheOffset) {
  const std::string line = veltora::GameHeaderLine(LiveGame::Start());
  ASSERT_EQ(line.size(), std::string("game 1.0.0.0 2026-12-26T23:59:30.250+09:00\n").size())
      << line;
  EXPECT_TRUE(line.starts_with("game 1.0.0.0 2026-12-26T23:59:30.250")) << line;
  EXPECT_TRUE(line[36] == '+' || line[36] == '-') << line;
}

}  // namespace

// `hold A B C` written as the two lines it stands for: `hold A B` (`hold B` for A 0), `wait C`.
std::string WithHoldsUnfolded(const std::string& recording) {
  std::string script;
  std::istringstream lines(recording);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    std::string word;
    long long span = 0;
    long long late = 0;
    long long then = 0;
    if (words >> word >> span >> late >> then && word == "hold") {
      script += (span == 0 ? "hold " : "hold " + std::to_string(span) + " ") +
                std::to_string(late) + "\nwait " + std::to_string(then) + "\n";
    } else {
      script += line + "\n";
    }
  }
  return script;
}

// What a late wake-up adds to a recording, against the same game with it on time, in each
// shape a game gives it: at most 16 bytes; the recording replays to what the live game showed
// at its last input, and to the same state and runs with its late wake-up in two lines.
TEST(Recorder, ALateWakeUpAddsAtMost16Bytes) {
  for (const auto& c : veltora::late_wake::LateWakeCases()) {
    SCOPED_TRACE(c.name);
    const auto cost = veltora::late_wake::Measure(c);
    ASSERT_EQ(cost.lateWakes, 1);
    EXPECT_LE(cost.Added(), 16) << cost.late;
    for (const std::string& recording : {cost.late, WithHoldsUnfolded(cost.late)}) {
      // The state at the end, before the main window's close, live and replayed alike.
      std::string script = recording;
      script.insert(script.rfind("close Form1\n"), "dump\n");
      const auto replayed = replay_test::ReplayGame(script);
      EXPECT_EQ(replayed.status, 0) << replayed.err;
      EXPECT_EQ(replayed.err, "");
      EXPECT_EQ(replayed.out, cost.lateEndState) << recording;
    }
    const auto runs = veltora::replay::ReplayRuns(cost.late);
    EXPECT_EQ(runs.status, 0) << runs.error;
    EXPECT_EQ(runs.runs, veltora::replay::ReplayRuns(WithHoldsUnfolded(cost.late)).runs);
  }
}
