#include "tools/replay/runner.h"

#include <utility>

#include "vcl/application.h"
#include "vcl/controls.h"

namespace veltora::replay {

Runner::Runner(vcl::headless::HeadlessBackend& backend, const Script& script, std::ostream& out,
               std::ostream& err)
    : backend_(backend),
      script_(script),
      out_(out),
      err_(err),
      savedMessageBox_(std::move(backend.onMessageBox)),
      savedException_(std::move(backend.onException)) {
  // A box keeps reading the script inside the handler that opened it, until its `ok`.
  backend_.onMessageBox = [this](const std::string&) { ReadCommands(); };
  backend_.onException = [this](const std::string& message) { ReportError(message); };
}

Runner::~Runner() {
  backend_.onMessageBox = std::move(savedMessageBox_);
  backend_.onException = std::move(savedException_);
}

void Runner::Run() {
  ReadCommands();
  out_.flush();
}

bool Runner::Done() const {
  return outcome_ != Outcome::Running || backend_.QuitRequested();
}

void Runner::ReadCommands() {
  while (!Done()) {
    if (next_ == script_.commands.size()) {
      // With a box open this also unwinds every level: nothing more is read or fired.
      outcome_ = Outcome::Ended;
      return;
    }
    if (!Execute(script_.commands[next_++])) {
      return;
    }
  }
  if (outcome_ == Outcome::Running) {
    outcome_ = Outcome::Closed;
  }
}

bool Runner::Execute(const Command& command) {
  switch (command.kind) {
    case CommandKind::Wait:
      Wait(command.ms);
      break;
    case CommandKind::Click:
      Click(command);
      break;
    case CommandKind::Close:
      Close(command);
      break;
    case CommandKind::Ok:
      if (vcl::Application->OpenMessageBoxes().empty()) {
        out_.flush();
        err_ << command.line << ": no message box is open\n";
        outcome_ = Outcome::Failed;
      }
      return false;
    case CommandKind::Set:
      // The component's own property write, so a timer re-arms exactly as from a handler.
      command.published->write(*command.component, command.converted);
      break;
    case CommandKind::Dump:
      if (!dump_) {
        dump_.emplace(*vcl::Application);
      }
      out_ << dump_->Text(backend_.Now());
      break;
  }
  return true;
}

void Runner::Wait(vcl::Millis ms) {
  // The clock never goes back: a wait inside a box may already have passed this target.
  const vcl::Millis target = backend_.Now() + ms;
  vcl::TimerQueue& timers = vcl::Application->Timers();
  while (!Done() && timers.FireNext(target)) {
  }
  if (!Done()) {
    backend_.TimerClock().AdvanceTo(target);
  }
}

void Runner::Click(const Command& command) {
  if (!vcl::Application->OpenMessageBoxes().empty()) {
    return Ignore(command, "a message box is open");
  }
  if (!command.window->Visible) {
    return Ignore(command, command.form + " is not shown");
  }
  auto& button = static_cast<vcl::TButton&>(*command.component);
  if (!button.Visible) {
    return Ignore(command, command.form + "." + command.control + " is not visible");
  }
  // As a click on a real window: it comes to the front, then the handler runs.
  vcl::Application->BringToFront(*command.window);
  button.Click();
}

void Runner::Close(const Command& command) {
  if (!vcl::Application->OpenMessageBoxes().empty()) {
    return Ignore(command, "a message box is open");
  }
  command.window->Close();
}

void Runner::Ignore(const Command& command, std::string_view reason) {
  out_.flush();
  err_ << "ignored: " << command.line << ": " << reason << '\n';
}

void Runner::ReportError(const std::string& message) {
  if (Done()) {
    return;  // a handler finishing after the script ended
  }
  out_.flush();
  err_ << "error: " << message << '\n';
}

}  // namespace veltora::replay
