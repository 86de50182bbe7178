#include "tools/replay/runner.h"

#include <cerrno>
#include <cstring>
#include <utility>

#include "vcl/application.h"
#include "vcl/controls.h"
#include "vcl/show/rules.h"

namespace veltora::replay {
namespace {

// A handler's error as a message line: the text that StrToInt failed on as the checker shows
// script text, any other message escaped whole.
std::string ShownError(std::string_view message) {
  constexpr std::string_view kNotAnInteger = "' is not a valid integer value";
  if (message.starts_with('\'') && message.size() > kNotAnInteger.size() &&
      message.ends_with(kNotAnInteger)) {
    const std::string_view text = message.substr(1, message.size() - 1 - kNotAnInteger.size());
    return Quoted(text) + std::string(kNotAnInteger.substr(1));
  }
  return Escaped(message);
}

}  // namespace

Runner::Runner(vcl::headless::HeadlessBackend& backend, const Script& script, std::ostream& out,
               std::ostream& err, RunLimits limits)
    : backend_(backend),
      script_(script),
      out_(out),
      err_(err),
      limits_(limits),
      savedMessageBox_(std::move(backend.onMessageBox)),
      savedException_(std::move(backend.onException)) {
  // A box keeps reading the script inside the handler that opened it, until its `ok`.
  backend_.onMessageBox = [this](const std::string& text) { OpenBox(text); };
  backend_.onException = [this](const std::string& message) { ReportError(message); };
}

Runner::~Runner() {
  backend_.onMessageBox = std::move(savedMessageBox_);
  backend_.onException = std::move(savedException_);
}

void Runner::Run() {
  ReadCommands();
  FlushOutput();
}

void Runner::OpenBox(const std::string& text) {
  if (Done()) {
    return;  // a handler finishing after the script ended
  }
  // The box itself is already counted among the open ones.
  if (vcl::Application->OpenMessageBoxes().size() > kMaxOpenBoxes) {
    return EndWith(Outcome::TooManyBoxes,
                   std::to_string(CurrentLine()) + ": a message box would open inside " +
                       std::to_string(kMaxOpenBoxes) + " others, the most the tool keeps open");
  }
  if (onBoxOpened) {
    onBoxOpened(text);
  }
  // Reads further commands inside the handler that opened the box, until the box's `ok`.
  ReadCommands();
  if (!Done() && onBoxClosed) {
    onBoxClosed(text);
  }
}

LineNumber Runner::CurrentLine() const {
  return next_ == 0 ? 0 : script_.LineOf(next_ - 1);
}

void Runner::FlushOutput() {
  if (outcome_ == Outcome::OutputFailed) {
    return;
  }
  errno = 0;
  out_.flush();
  CheckOutput();
}

void Runner::CheckOutput() {
  if (out_ || outcome_ == Outcome::OutputFailed) {
    return;
  }
  outputError_ = errno != 0 ? std::strerror(errno) : "the write failed";
  outcome_ = Outcome::OutputFailed;
}

void Runner::EndWith(Outcome outcome, const std::string& reason) {
  FlushOutput();
  err_ << reason << '\n';
  if (outcome_ == Outcome::Running) {
    outcome_ = outcome;
  }
}

bool Runner::Done() const {
  return outcome_ != Outcome::Running || backend_.QuitRequested();
}

void Runner::ReadCommands() {
  while (!Done()) {
    if (next_ == script_.steps.size()) {
      // With a box open this also unwinds every level: nothing more is read or fired.
      outcome_ = Outcome::Ended;
      return;
    }
    const std::size_t step = next_++;
    if (!Execute(script_.commands[script_.steps[step].command], script_.LineOf(step))) {
      return;
    }
  }
  if (outcome_ == Outcome::Running) {
    outcome_ = Outcome::Closed;
  }
}

bool Runner::Execute(const Command& command, LineNumber line) {
  switch (command.kind) {
    case CommandKind::Wait:
      Wait(command.ms, line);
      break;
    case CommandKind::Hold:
      Hold(command, line);
      break;
    case CommandKind::Click:
      Click(command, line);
      break;
    case CommandKind::Raise:
      Raise(command, line);
      break;
    case CommandKind::Close:
      Close(command, line);
      break;
    case CommandKind::Ok:
      if (vcl::Application->OpenMessageBoxes().empty()) {
        EndWith(Outcome::Failed, std::to_string(line) + ": no message box is open");
      }
      return false;
    case CommandKind::Set:
      // The component's own property write, so a timer re-arms exactly as from a handler.
      command.write(*command.component);
      break;
    case CommandKind::Dump:
      if (!printDumps) {
        break;
      }
      if (!dump_) {
        dump_.emplace(*vcl::Application);
      }
      errno = 0;
      out_ << dump_->Text(backend_.Now());
      CheckOutput();
      if (onDump) {
        onDump();
      }
      break;
  }
  return true;
}

void Runner::Wait(vcl::Millis ms, LineNumber line) {
  // The clock never goes back: a wait inside a box may already have passed this target.
  const vcl::Millis target = backend_.Now() + ms;
  if (target > backend_.ClockEnd()) {
    return EndWith(Outcome::ClockEnded, std::to_string(line) + ": the clock would pass 9999-12-31");
  }
  FireUntil(target, line);
}

void Runner::FireUntil(vcl::Millis target, LineNumber line) {
  // The stop test is asked before each tick: the script's end, or the tool's limit on timer
  // events, which ends the tool at the event that would pass it.
  vcl::Application->Timers().FireUntil(target, [this, line] {
    if (Done()) {
      return true;
    }
    if (timerEvents_ == limits_.timerEvents) {
      EndWith(Outcome::TooManyTimerEvents, std::to_string(line) + ": more than " +
                                               std::to_string(limits_.timerEvents) +
                                               " timer events");
      return true;
    }
    ++timerEvents_;
    return false;
  });
}

void Runner::Hold(const Command& command, LineNumber line) {
  // The machine woke late: the clock moves on and nothing fires; the next `wait` fires what is
  // overdue, each tick once, with the clock where it now stands.
  const vcl::Millis from = backend_.Now();
  const vcl::Millis held = from + command.ms + command.late.value_or(0);
  // The whole line's end, the wait that follows included, is checked before anything fires.
  if (held + command.then.value_or(0) > backend_.ClockEnd()) {
    return EndWith(Outcome::ClockEnded, std::to_string(line) + ": the clock would pass 9999-12-31");
  }
  if (command.late && command.ms > 0) {
    // `hold MS LATE`: the ticks due before the span's end fire on time, as in `wait MS-1`;
    // from its last millisecond on the clock holds. A span of 0 fires nothing on time.
    FireUntil(from + command.ms - 1, line);
    if (Done()) {
      return;
    }
  }
  backend_.TimerClock().AdvanceTo(std::max(held, backend_.Now()));
  if (command.then) {
    // `hold MS LATE THEN`: then `wait THEN`, from where the clock stands.
    Wait(*command.then, line);
  }
}

void Runner::Raise(const Command& command, LineNumber line) {
  if (!vcl::Application->OpenMessageBoxes().empty()) {
    return Ignore(line, "a message box is open");
  }
  if (!command.window->Visible) {
    return Ignore(line, command.form + " is not shown");
  }
  vcl::Application->BringToFront(*command.window);
}

void Runner::Click(const Command& command, LineNumber line) {
  auto& button = dynamic_cast<vcl::TButton&>(*command.component);
  if (const auto refusal = vcl::show::RefuseClick(*command.window, button)) {
    switch (*refusal) {
      case vcl::show::ClickRefusal::BoxOpen:
        return Ignore(line, "a message box is open");
      case vcl::show::ClickRefusal::WindowHidden:
        return Ignore(line, command.form + " is not shown");
      case vcl::show::ClickRefusal::ControlHidden:
        return Ignore(line, command.form + "." + command.control + " is not visible");
    }
  }
  // As a click on a real window: it comes to the front, then the handler runs.
  vcl::Application->BringToFront(*command.window);
  button.Click();
}

void Runner::Close(const Command& command, LineNumber line) {
  if (!vcl::Application->OpenMessageBoxes().empty()) {
    return Ignore(line, "a message box is open");
  }
  command.window->Close();
}

void Runner::Ignore(LineNumber line, std::string_view reason) {
  FlushOutput();
  err_ << "ignored: " << line << ": " << reason << '\n';
}

void Runner::ReportError(const std::string& message) {
  if (Done()) {
    return;  // a handler finishing after the script ended
  }
  FlushOutput();
  ++errors_;
  if (errors_ <= kMaxErrorLines) {
    err_ << "error: " << ShownError(message) << '\n';
  } else if (errors_ == kMaxErrorLines + 1) {
    err_ << "error: further errors are counted in app.errors, not written\n";
  }
}

}  // namespace veltora::replay
