#include "tools/replay/tool.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <iostream>
#include <memory>
#include <new>
#include <utility>

#include "tools/replay/runner.h"
#include "tools/replay/script.h"
#include "vcl/application.h"
#include "vcl/headless/headless_backend.h"

namespace veltora::replay {

const char kUsage[] =
    "Usage: veltora-replay [--start YYYY-MM-DDTHH:MM:SS] [--pictures DIR | --runs] [SCRIPT | -]\n"
    "Runs VELTORA without windows on a virtual clock, driven by the commands of SCRIPT\n"
    "(standard input when it is - or missing), and prints the state dumps it asks for.\n"
    "\n"
    "  --start YYYY-MM-DDTHH:MM:SS  the local date and time at virtual time 0 (default: the\n"
    "                               start on the script's game line, or now)\n"
    "  --pictures DIR               also save each shown window (and an open message box)\n"
    "                               as drawn on screen, at every dump, as DIR/NNNN-FORM.png\n"
    "                               (and DIR/NNNN-box.png); standard output stays the same\n"
    "  --runs                       print one line per finished run of a recorded game,\n"
    "                               N DISTANCE YYYY-MM-DDTHH:MM:SS[ centre], and no dumps\n"
    "  --help                       show this text and exit\n"
    "  --version                    show the version and exit\n"
    "\n"
    "Commands, one a line; blank lines and lines starting with # are skipped:\n"
    "  game VERSION START           line 1 of a recorded game: its version and start\n"
    "  wait MS                      move the clock on MS milliseconds, firing the ticks due\n"
    "  hold MS                      move the clock on MS milliseconds firing nothing (a late\n"
    "                               wake-up); the next wait fires what is overdue\n"
    "  hold MS LATE                 wait MS-1 milliseconds, then hold LATE+1: the tick due\n"
    "                               at MS came LATE milliseconds late\n"
    "  hold MS LATE THEN            hold MS LATE, then wait THEN (MS 0: hold LATE, then\n"
    "                               wait THEN)\n"
    "  click FORM.BUTTON            click a button of a shown window\n"
    "  close FORM                   the close box of a window; Form1 ends the program\n"
    "  ok                           close the open message box\n"
    "  raise FORM                   bring a shown window to the front without a click\n"
    "  set FORM.CONTROL.PROP VALUE  write one property, in the notation of the dump\n"
    "  dump                         print the state of every window\n"
    "\n"
    "Exit status: 0 when the script ran to its end or the main window was closed,\n"
    "2 for a bad command line or script (nothing is run), 1 for any other failure.\n";

namespace {

// Cuts what is read into lines for the parser; a line may come in many pieces. Of a line
// longer than a script line may be it holds no more than kMaxLineBytes and a CR.
class LineFeeder {
 public:
  explicit LineFeeder(ScriptParser& parser) : parser_(parser) {}
  // Whether the parser takes no further lines: the rest need not be read.
  bool Stopped() const { return parser_.Stopped(); }
  void Take(std::string_view chunk) {
    while (!chunk.empty() && !parser_.Stopped()) {
      const std::size_t end = chunk.find('\n');
      const std::string_view piece = chunk.substr(0, end);
      if (pending_.size() + piece.size() > kMaxLineBytes + 1) {
        parser_.AddLongLine();
        std::string().swap(pending_);
        return;
      }
      if (end == std::string_view::npos) {
        pending_.append(piece);
        return;
      }
      if (pending_.empty()) {
        parser_.AddLine(piece);
      } else {
        pending_.append(piece);
        parser_.AddLine(pending_);
        pending_.clear();
      }
      chunk.remove_prefix(end + 1);
    }
  }
  // The last line, when the text does not end in '\n'.
  void Finish() {
    if (!pending_.empty()) {
      parser_.AddLine(pending_);
      std::string().swap(pending_);
    }
  }

 private:
  ScriptParser& parser_;
  std::string pending_;
};

// Reads the whole of a SCRIPT file; false with the reason when it cannot be read.
bool ReadFile(const std::string& path, LineFeeder& feeder, std::string& reason) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    reason = std::strerror(errno);
    return false;
  }
  char buffer[65536];
  std::size_t got = 0;
  while (!feeder.Stopped() && (got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    feeder.Take(std::string_view(buffer, got));
  }
  // A directory opens but does not read.
  const bool failed = std::ferror(file) != 0;
  if (failed) {
    reason = std::strerror(errno);
  }
  std::fclose(file);
  return !failed;
}

// Reads the whole of a stream; false with the reason when it cannot be read (closed, a
// directory). The stream's buffer may throw on a failed read, before the stream's state says so.
bool ReadStream(std::istream& in, LineFeeder& feeder, std::string& reason) {
  errno = 0;
  try {
    if (std::streambuf* source = in.rdbuf()) {
      char buffer[65536];
      std::streamsize got = 0;
      while (!feeder.Stopped() && (got = source->sgetn(buffer, sizeof buffer)) > 0) {
        feeder.Take(std::string_view(buffer, static_cast<std::size_t>(got)));
      }
    }
  } catch (const std::bad_alloc&) {
    throw;  // the tool's own failure, not the stream's
  } catch (const std::exception&) {
    in.setstate(std::ios::badbit);
  }
  if (in.bad()) {
    reason = errno != 0 ? std::strerror(errno) : "the read failed";
    return false;
  }
  return true;
}

// Flushes `out`; false with the reason when it cannot be written (closed, a full disk, a
// closed pipe while SIGPIPE is ignored).
bool Flushed(std::ostream& out, std::string& reason) {
  if (out) {
    errno = 0;
    out.flush();
    if (out) {
      return true;
    }
  }
  if (reason.empty()) {
    reason = errno != 0 ? std::strerror(errno) : "the write failed";
  }
  return false;
}

int CannotWrite(std::ostream& err, const std::string& reason) {
  err << "veltora-replay: cannot write the output: " << reason << '\n';
  return 1;
}

// A failure of the tool itself, out of memory included: a message and exit 1.
int ToolFailed(std::ostream& err, const std::exception& failure) {
  err << "veltora-replay: "
      << (dynamic_cast<const std::bad_alloc*>(&failure) != nullptr ? "out of memory"
                                                                   : Escaped(failure.what()))
      << '\n';
  return 1;
}

int BadCommandLine(std::ostream& err, const std::string& reason) {
  err << "veltora-replay: " << reason << "\nTry 'veltora-replay --help'.\n";
  return 2;
}

int PrintUsage(std::ostream& out, std::ostream& err) {
  out << kUsage;
  if (std::string reason; !Flushed(out, reason)) {
    return CannotWrite(err, reason);
  }
  return 0;
}

// The script, read and parsed line by line; false, with why it cannot be had (a bad command
// line), when it cannot be read or is not UTF-8.
bool ReadScript(const std::string& script, std::istream& in, Script& parsed, std::string& problem) {
  const std::string name = script == "-" ? "standard input" : Escaped(script);
  std::string reason;
  ScriptParser parser;
  LineFeeder feeder(parser);
  if (!(script == "-" ? ReadStream(in, feeder, reason) : ReadFile(script, feeder, reason))) {
    problem = "cannot read " + name + ": " + reason;
    return false;
  }
  feeder.Finish();
  if (const auto line = parser.NonUtf8Line()) {
    problem = name + ": line " + std::to_string(*line) + " is not UTF-8";
    return false;
  }
  parsed = parser.Finish();
  return true;
}

int StatusOf(Runner::Outcome outcome) {
  switch (outcome) {
    case Runner::Outcome::Running:
    case Runner::Outcome::Ended:
    case Runner::Outcome::Closed:
      return 0;
    case Runner::Outcome::Failed:
      return 2;
    case Runner::Outcome::ClockEnded:
    case Runner::Outcome::TooManyBoxes:
    case Runner::Outcome::TooManyTimerEvents:
    case Runner::Outcome::OutputFailed:
      return 1;
  }
  return 1;
}

// With --pictures, the exit status for pictures that cannot be made (a folder that will not
// do, a program that cannot draw), told before the script is read; 0 when they can be made or
// are not asked for.
int RefusePictures(const Options& options, const MakePictureBackend& makePictures,
                   std::ostream& err) {
  if (!options.pictures) {
    return 0;
  }
  if (const auto problem = PictureFolderProblem(*options.pictures)) {
    return BadCommandLine(err, "--pictures " + Quoted(*options.pictures) + ": " + *problem);
  }
  if (!makePictures) {
    err << "veltora-replay: this program cannot make pictures\n";
    return 1;
  }
  return 0;
}

// The backend a run drives; `pictures` is that same backend when it also draws.
struct RunBackend {
  std::unique_ptr<vcl::headless::HeadlessBackend> backend;
  PictureBackend* pictures = nullptr;
};

// With --pictures the backend that also draws, otherwise the plain headless one; either
// starts its clock at --start, or the start of the script's game line, or now.
RunBackend MakeRunBackend(const Options& options, const Script& script,
                          const MakePictureBackend& makePictures, std::ostream& err) {
  const vcl::TDateTime start =
      options.start ? *options.start : (script.header ? script.header->instant : vcl::SystemNow());
  std::unique_ptr<PictureBackend> pictures;
  if (options.pictures) {
    pictures = makePictures(start, *options.pictures, err);
  }
  RunBackend run;
  run.pictures = pictures.get();
  run.backend =
      pictures ? std::move(pictures) : std::make_unique<vcl::headless::HeadlessBackend>(start);
  return run;
}

// One run of the program on a checked script: start-up, then the commands inside the
// program's message loop, then the exit status.
class ScriptRun {
 public:
  // `pictures`, when set, is the backend itself, and draws at every dump.
  ScriptRun(Script script, std::unique_ptr<vcl::headless::HeadlessBackend> backend,
            PictureBackend* pictures, std::ostream& out, std::ostream& err, RunLimits limits,
            RunsRequest* runs)
      : script_(std::move(script)),
        limits_(limits),
        runs_(runs),
        out_(out),
        err_(err),
        backend_(std::move(backend)),
        pictures_(pictures),
        app_(*backend_) {
    backend_->onException = [this](const std::string& message) { ReportStartUpError(message); };
    backend_->onRun = [this] { RunCommands(); };
  }

  int Run(const StartUp& startUp) {
    const int startUpStatus = startUp();
    if (!Flushed(out_, outputError_)) {
      return CannotWrite(err_, outputError_);
    }
    if (startUpStatus != 0) {
      return 1;
    }
    if (!started_) {
      err_ << "veltora-replay: the program did not start its message loop\n";
      return 1;
    }
    if (status_ == 0 && pictures_ != nullptr && !pictures_->AllSaved()) {
      return 1;
    }
    return status_;
  }

 private:
  void ReportStartUpError(const std::string& message) {
    out_.flush();
    err_ << "veltora-replay: " << (started_ ? "" : "start-up failed: ") << message << '\n';
  }

  // Called by Application->Run() once the forms exist: the names in the script can be
  // checked now, still before any command runs.
  void RunCommands() {
    started_ = true;
    try {
      ResolveScript(script_, app_.Forms());
      if (!script_.problems.empty()) {
        for (const Problem& problem : script_.problems) {
          err_ << problem.line << ": " << problem.reason << '\n';
        }
        status_ = 2;
        return;
      }
      Runner runner(*backend_, script_, out_, err_, limits_);
      if (pictures_ != nullptr) {
        runner.onDump = [this] { pictures_->TakePictures(); };
      }
      std::optional<RunFinder> finder;
      if (runs_ != nullptr) {
        runner.printDumps = false;
        finder.emplace(runner, *runs_);
      }
      runner.Run();
      if (runs_ != nullptr) {
        runs_->timerEvents = runner.TimerEvents();
      }
      status_ = StatusOf(runner.Result());
      // Reported once the program has ended.
      outputError_ = runner.OutputError();
    } catch (const std::exception& e) {
      out_.flush();
      status_ = ToolFailed(err_, e);
    }
  }

  Script script_;
  RunLimits limits_;
  RunsRequest* runs_;  // with --runs: the finished runs instead of the dumps
  std::ostream& out_;
  std::ostream& err_;
  std::unique_ptr<vcl::headless::HeadlessBackend> backend_;
  PictureBackend* pictures_;
  vcl::TApplication app_;
  bool started_ = false;
  int status_ = 1;
  std::string outputError_;
};

}  // namespace

std::variant<Options, std::string> ParseCommandLine(std::span<const std::string> args) {
  Options options;
  bool haveScript = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help") {
      options.help = true;
    } else if (arg == "--start") {
      if (i + 1 == args.size()) {
        return std::string("--start needs a date and time, YYYY-MM-DDTHH:MM:SS");
      }
      options.start = ParseStartTime(args[++i]);
      if (!options.start) {
        return Quoted(args[i]) +
               " is not a date and time from 0001-01-01T00:00:00 to 9999-12-31T23:59:59";
      }
    } else if (arg == "--runs") {
      options.runs = true;
    } else if (arg == "--pictures") {
      if (i + 1 == args.size()) {
        return std::string("--pictures needs a folder");
      }
      options.pictures = args[++i];
    } else if (arg.size() > 1 && arg.front() == '-') {
      return "unknown option " + Quoted(arg);
    } else if (haveScript) {
      return std::string("only one SCRIPT may be given");
    } else {
      options.script = arg;
      haveScript = true;
    }
  }
  if (options.runs && options.pictures) {
    return std::string("--runs and --pictures do not go together");
  }
  return options;
}

bool AsksForPictures(std::span<const std::string> args) {
  const auto parsed = ParseCommandLine(args);
  const auto* options = std::get_if<Options>(&parsed);
  return options != nullptr && options->pictures.has_value();
}

namespace {

int RunToolUnguarded(std::span<const std::string> args, std::istream& in, std::ostream& out,
                     std::ostream& err, const StartUp& startUp,
                     const MakePictureBackend& makePictures, RunLimits limits, RunsRequest* runs) {
  const auto parsed = ParseCommandLine(args);
  if (const auto* reason = std::get_if<std::string>(&parsed)) {
    return BadCommandLine(err, *reason);
  }
  const Options& options = std::get<Options>(parsed);
  if (options.help) {
    return PrintUsage(out, err);
  }
  if (const int refused = RefusePictures(options, makePictures, err); refused != 0) {
    return refused;
  }
  // The script is read and checked in full before the program starts.
  Script script;
  if (std::string problem; !ReadScript(options.script, in, script, problem)) {
    err << "veltora-replay: " << problem << '\n';
    return 2;
  }
  // --runs prints each finished run as it ends, for whoever else hears of it too.
  RunsRequest ownRuns;
  RunsRequest* const request = options.runs ? (runs != nullptr ? runs : &ownRuns) : nullptr;
  std::function<void(const FinishedRun&)> heard;
  if (request != nullptr) {
    heard = std::move(request->onRun);
    request->onRun = [&out, &heard](const FinishedRun& run) {
      out << RunLine(run);
      if (heard) {
        heard(run);
      }
    };
    if (script.header) {
      request->header = script.header->start;
    }
  }
  RunBackend backend = MakeRunBackend(options, script, makePictures, err);
  return ScriptRun(std::move(script), std::move(backend.backend), backend.pictures, out, err,
                   limits, request)
      .Run(startUp);
}

}  // namespace

int RunTool(std::span<const std::string> args, std::istream& in, std::ostream& out,
            std::ostream& err, const StartUp& startUp, const MakePictureBackend& makePictures,
            RunLimits limits, RunsRequest* runs) {
  try {
    return RunToolUnguarded(args, in, out, err, startUp, makePictures, limits, runs);
  } catch (const std::exception& e) {
    out.flush();
    return ToolFailed(err, e);
  }
}

}  // namespace veltora::replay
