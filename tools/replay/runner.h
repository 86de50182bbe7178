// Carries out a checked script on the headless program: clicks, closes, property writes and
// dumps, virtual time, and the message boxes that read further commands while they are open.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>

#include "tools/replay/dump.h"
#include "tools/replay/script.h"
#include "vcl/headless/headless_backend.h"

namespace veltora::replay {

// What one run may use before the tool ends it.
struct RunLimits {
  // Timer events fired in all; the one that would come next ends the run.
  std::uint64_t timerEvents = 1'000'000'000;
};

class Runner {
 public:
  enum class Outcome {
    Running,
    Ended,   // the last command ran (also with a message box still open)
    Closed,  // the main window was closed
    Failed,  // `ok` with no box open
    // Ended by a limit of the tool, with the reason on the error stream:
    ClockEnded,          // a `wait` would carry the clock past 9999-12-31
    TooManyBoxes,        // a message box would open inside kMaxOpenBoxes others
    TooManyTimerEvents,  // one more timer event than RunLimits::timerEvents would fire
    OutputFailed,        // the output stream could not be written (see OutputError)
  };

  // How many message boxes may be open at once.
  static constexpr std::size_t kMaxOpenBoxes = 64;
  // How many handler errors are written out; the rest are only counted (app.errors).
  static constexpr std::uint64_t kMaxErrorLines = 1000;

  // Takes over the backend's message boxes and error reports until destroyed. Dumps go to
  // `out`, errors and ignored input to `err`.
  Runner(vcl::headless::HeadlessBackend& backend, const Script& script, std::ostream& out,
         std::ostream& err, RunLimits limits = {});
  ~Runner();
  Runner(const Runner&) = delete;
  Runner& operator=(const Runner&) = delete;

  // Runs the commands from the first one; vcl::Application must be the running program.
  void Run();
  Outcome Result() const { return outcome_; }
  // Why the output could not be written, after Outcome::OutputFailed.
  const std::string& OutputError() const { return outputError_; }

  // Timer events fired so far.
  std::uint64_t TimerEvents() const { return timerEvents_; }

  // False: `dump` prints nothing (--runs).
  bool printDumps = true;
  // Called after each dump has been printed.
  std::function<void()> onDump;
  // Called as a message box opens, before the commands inside it are read, and once its
  // `ok` has closed it (not when the script ends with the box open).
  std::function<void(const std::string& text)> onBoxOpened;
  std::function<void(const std::string& text)> onBoxClosed;

 private:
  // Runs commands until the script stops, or until an `ok` closes the box this level is in.
  void ReadCommands();
  // False when the command was an `ok` that closes the innermost box. `line` is where the
  // script says it.
  bool Execute(const Command& command, LineNumber line);
  void OpenBox(const std::string& text);
  void Wait(vcl::Millis ms, LineNumber line);
  void Hold(const Command& command, LineNumber line);
  // Fires every tick due up to `target` (a wait's work), within the limit on timer events.
  void FireUntil(vcl::Millis target, LineNumber line);
  void Raise(const Command& command, LineNumber line);
  void Click(const Command& command, LineNumber line);
  void Close(const Command& command, LineNumber line);
  void Ignore(LineNumber line, std::string_view reason);
  void ReportError(const std::string& message);
  // Flushes the output, so that what goes to the error stream next comes after it.
  void FlushOutput();
  // Notes a failed write of the output: the tool ends.
  void CheckOutput();
  void EndWith(Outcome outcome, const std::string& reason);
  bool Done() const;
  LineNumber CurrentLine() const;

  vcl::headless::HeadlessBackend& backend_;
  const Script& script_;
  std::ostream& out_;
  std::ostream& err_;
  RunLimits limits_;
  std::uint64_t timerEvents_ = 0;  // fired so far
  std::uint64_t errors_ = 0;       // reported so far
  std::size_t next_ = 0;
  Outcome outcome_ = Outcome::Running;
  std::string outputError_;
  std::optional<StateDump> dump_;  // made at the first dump
  std::function<void(const std::string&)> savedMessageBox_;
  std::function<void(const std::string&)> savedException_;
};

}  // namespace veltora::replay
