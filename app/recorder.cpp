#include "app/recorder.h"

#include <charconv>
#include <ctime>
#include <string_view>
#include <utility>

#include "app/startup.h"
#include "app/version.h"
#include "vcl/controls.h"
#include "vcl/rtl.h"

namespace veltora {
namespace {

// The box that ends a run: the record window opens once it is closed, and the run is kept.
constexpr std::string_view kEndOfRunBox = "終了！";

std::string TwoDigits(long value) {
  return std::string(1, static_cast<char>('0' + value / 10)) + static_cast<char>('0' + value % 10);
}

// "+09:00": how far local time is ahead of UTC at `instant`.
std::string UtcOffsetText(vcl::TDateTime instant) {
  // time_t is 32 bits wide in the browser's build; a game's start is well inside it.
  const auto seconds = static_cast<std::time_t>(
      std::chrono::floor<std::chrono::seconds>(instant).time_since_epoch().count());
  std::tm local{};
  const long offset = localtime_r(&seconds, &local) != nullptr ? local.tm_gmtoff : 0;
  const long minutes = (offset < 0 ? -offset : offset) / 60;
  return (offset < 0 ? "-" : "+") + TwoDigits(minutes / 60) + ":" + TwoDigits(minutes % 60);
}

}  // namespace

std::string GameHeaderLine(vcl::TDateTime start) {
  const auto millis = start.time_since_epoch().count() % 1000;
  const long ms = static_cast<long>(millis < 0 ? millis + 1000 : millis);
  return "game " + std::string(kVersion) + " " + vcl::FormatDateTime("yyyy-mm-ddThh:nn:ss", start) +
         "." + static_cast<char>('0' + ms / 100) + TwoDigits(ms % 100) + UtcOffsetText(start) +
         "\n";
}

int PlayRecorded(RecordingSink* sink, const std::function<void()>& beforeRun) {
  std::optional<Recorder> recorder;
  const int status = RunGameWith([sink, &recorder, &beforeRun] {
    const vcl::TDateTime start = vcl::Application->WindowSystem().StartClock();
    if (sink != nullptr) {
      recorder.emplace(*vcl::Application, *sink, start);
    }
    if (beforeRun) {
      beforeRun();
    }
  });
  if (recorder) {
    recorder->Finish();
  }
  return status;
}

Recorder::Recorder(vcl::TApplication& application, RecordingSink& sink, vcl::TDateTime start)
    : application_(application), sink_(sink), passOn_(application.Timers().Observer()) {
  const std::string header = GameHeaderLine(start);
  sink_.Append(header, false);
  given_ = header.size();
  application_.SetInputListener(this);
  application_.Timers().SetTickObserver(this);
}

Recorder::~Recorder() {
  Finish();
  if (application_.Input() == this) {
    application_.SetInputListener(nullptr);
  }
  application_.Timers().SetTickObserver(passOn_);
}

void Recorder::Finish() {
  if (!finished_) {
    finished_ = true;
    CloseHold();
    Flush(true);
  }
}

void Recorder::Clicked(const vcl::TButton& button) {
  const vcl::TForm* form = button.OwnerForm();
  if (form != nullptr) {
    Input("click " + form->Name + "." + button.Name);
  }
}

void Recorder::CloseBox(const vcl::TForm& form) {
  Input("close " + form.Name);
}

void Recorder::BoxOpened(const std::string& /*text*/) {
  // The replay reads what follows inside the box, with the clock where the box opened: the
  // time up to here, and the ticks that fired here, are written first.
  WaitUpTo(application_.Timers().Now());
}

void Recorder::BoxDismissed(const std::string& text) {
  Input("ok");
  // The run has ended and its record window opens: it is kept whatever happens next.
  if (text == kEndOfRunBox) {
    Flush(true);
  }
}

void Recorder::Raised(const vcl::TForm& form) {
  Input("raise " + form.Name);
}

void Recorder::TickStarting(const vcl::TTimer& timer, vcl::Millis due) {
  // The queue's reading for this wake-up; a tick due before it fired late.
  const vcl::Millis now = application_.Timers().Now();
  if (due >= now) {
    if (now > written_) {
      onTime_ = now;
    } else {
      firedAtWritten_ = true;
    }
  } else if (now > written_) {
    // The clock moved on with nothing firing: up to the earliest late tick the script runs
    // as a wait, from there it holds, and the next wait fires what is overdue.
    LateWake(due, now);
    firedAtWritten_ = true;
  } else {
    firedAtWritten_ = true;
  }
  if (passOn_ != nullptr) {
    passOn_->TickStarting(timer, due);
  }
}

void Recorder::TickFinished(const vcl::TTimer& timer) {
  if (passOn_ != nullptr) {
    passOn_->TickFinished(timer);
  }
}

void Recorder::CatchUp() {
  if (onTime_) {
    WriteWait(*onTime_ - written_);
    written_ = *onTime_;
  } else if (firedAtWritten_) {
    WriteWait(0);
  }
  onTime_.reset();
  firedAtWritten_ = false;
}

void Recorder::Input(const std::string& line) {
  if (finished_) {
    return;
  }
  const vcl::Millis now = application_.Timers().Now();
  const std::optional<vcl::Millis> nextDue = application_.Timers().NextDue();
  if (nextDue && *nextDue <= now) {
    // Ticks are due that the game has not fired yet: they must not fire before this input.
    if (now > written_) {
      LateWake(*nextDue, now);
    } else {
      CatchUp();
    }
  } else {
    WaitUpTo(now);
  }
  CloseHold();
  pending_ += line;
  pending_ += '\n';
}

void Recorder::WaitUpTo(vcl::Millis now) {
  if (now > written_) {
    WriteWait(now - written_);
  } else if (firedAtWritten_) {
    WriteWait(0);
  }
  written_ = std::max(written_, now);
  firedAtWritten_ = false;
  onTime_.reset();
}

void Recorder::LateWake(vcl::Millis due, vcl::Millis now) {
  // Every tick due before the earliest late one fired on time, so the span up to it and the
  // lateness go in one line, `hold MS LATE`: the clock runs MS as a wait that stops short of
  // its last millisecond, then LATE more firing nothing. A wake-up late by a millisecond
  // does not turn the whole span since the last instant into held time, and costs one line.
  // The line waits for what follows: a wait goes into it as its THEN.
  if (due - 1 > written_) {
    CloseHold();
    openHold_ = {due - written_, now - due};
  } else {
    CatchUp();
    CloseHold();
    openHold_ = {0, now - written_};
  }
  written_ = now;
  onTime_.reset();
  firedAtWritten_ = false;
}

void Recorder::WriteWait(vcl::Millis ms) {
  if (openHold_) {
    // `hold MS LATE THEN`, or `hold 0 LATE THEN` for what would be `hold LATE`.
    const OpenHold hold = *std::exchange(openHold_, std::nullopt);
    return WriteLine("hold", {hold.span, hold.late, ms});
  }
  WriteLine("wait", {ms});
}

void Recorder::CloseHold() {
  if (openHold_) {
    const OpenHold hold = *std::exchange(openHold_, std::nullopt);
    if (hold.span == 0) {
      WriteLine("hold", {hold.late});
    } else {
      WriteLine("hold", {hold.span, hold.late});
    }
  }
}

void Recorder::WriteLine(const char* command, std::initializer_list<vcl::Millis> numbers) {
  char digits[24];
  pending_ += command;
  for (const vcl::Millis number : numbers) {
    pending_ += ' ';
    pending_.append(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
  }
  pending_ += '\n';
}

void Recorder::Flush(bool durable) {
  if (!pending_.empty() || durable) {
    sink_.Append(pending_, durable);
    given_ += pending_.size();
    pending_.clear();
  }
}

}  // namespace veltora
