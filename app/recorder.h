// Records a game as it is played, from start-up to exit, as a replay script: the player's
// clicks, closes, OKs and raises, and the clock as the timer queue saw it, so that the replay
// tool shows exactly what the player saw, late ticks included.
#pragma once

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>

#include "app/recording_sink.h"
#include "vcl/application.h"
#include "vcl/timer_queue.h"

namespace veltora {

// The `game VERSION START` line: START is the local date and time of `start` to the
// millisecond, with its UTC offset.
std::string GameHeaderLine(vcl::TDateTime start);

// Plays the game from start-up to exit as veltora::RunGame does, its clock started once the
// windows exist; with a sink, the game is recorded into it. `beforeRun`, when given, is called
// then, before the message loop starts (the desktop's own keys and windows). Returns the
// program's status.
int PlayRecorded(RecordingSink* sink, const std::function<void()>& beforeRun = {});

class Recorder final : public vcl::InputListener, public vcl::TickObserver {
 public:
  // Hears the application's input and ticks from now on (passing the ticks on to the
  // observer already set, the measuring tool's); the header goes to `sink` at once.
  Recorder(vcl::TApplication& application, RecordingSink& sink, vcl::TDateTime start);
  ~Recorder() override;
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // The game is ending: what is left goes to the sink, durably.
  void Finish();
  // How long the recording is so far, header included, given to the sink or not (a late
  // wake-up waiting for the wait that goes into its line not counted).
  std::size_t RecordedBytes() const { return given_ + pending_.size(); }

  void Clicked(const vcl::TButton& button) override;
  void CloseBox(const vcl::TForm& form) override;
  void BoxOpened(const std::string& text) override;
  void BoxDismissed(const std::string& text) override;
  void Raised(const vcl::TForm& form) override;

  void TickStarting(const vcl::TTimer& timer, vcl::Millis due) override;
  void TickFinished(const vcl::TTimer& timer) override;

 private:
  // An input at the queue's present time, written as `line` after the time that led to it.
  void Input(const std::string& line);
  // Writes the time up to the last tick that fired on time, and fires what fired at the
  // instant already written.
  void CatchUp();
  // Writes the time up to `now` as a wait, which fires what fired live up to then (a `wait 0`
  // for ticks that fired at the instant already written).
  void WaitUpTo(vcl::Millis now);
  // Writes the time up to `now`, where the earliest tick due at `due` (at or before `now`)
  // fires late: the span to it and the lateness, `hold MS LATE`, kept open for the wait that
  // follows.
  void LateWake(vcl::Millis due, vcl::Millis now);
  // `wait MS`; right after a late wake-up it goes into that one's line.
  void WriteWait(vcl::Millis ms);
  // Writes the late wake-up kept open, if any, as a line of its own.
  void CloseHold();
  void WriteLine(const char* command, std::initializer_list<vcl::Millis> numbers);
  void Flush(bool durable);

  // A late wake-up not written yet: the span up to its earliest late tick (0 when that was
  // due at the last recorded instant or before) and the lateness.
  struct OpenHold {
    vcl::Millis span = 0;
    vcl::Millis late = 0;
  };

  vcl::TApplication& application_;
  RecordingSink& sink_;
  vcl::TickObserver* passOn_;
  std::string pending_;  // lines not yet given to the sink
  std::size_t given_ = 0;
  vcl::Millis written_ = 0;            // the instant the lines written so far reach
  bool firedAtWritten_ = false;        // ticks fired at that instant, which a wait still owes
  std::optional<vcl::Millis> onTime_;  // the last instant after it whose ticks fired on time
  std::optional<OpenHold> openHold_;
  bool finished_ = false;
};

}  // namespace veltora
