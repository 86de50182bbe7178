#include "tools/replay/tool.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <iostream>
#include <iterator>

#include "tools/replay/runner.h"
#include "tools/replay/script.h"
#include "vcl/application.h"
#include "vcl/headless/headless_backend.h"

namespace veltora::replay {

const char kUsage[] =
    "Usage: veltora-replay [--start YYYY-MM-DDTHH:MM:SS] [SCRIPT | -]\n"
    "Runs VELTORA without windows on a virtual clock, driven by the commands of SCRIPT\n"
    "(standard input when it is - or missing), and prints the state dumps it asks for.\n"
    "\n"
    "  --start YYYY-MM-DDTHH:MM:SS  the local date and time at virtual time 0 (default: now)\n"
    "  --help                       show this text and exit\n"
    "  --version                    show the version and exit\n"
    "\n"
    "Commands, one a line; blank lines and lines starting with # are skipped:\n"
    "  wait MS                      move the clock on MS milliseconds, firing the ticks due\n"
    "  click FORM.BUTTON            click a button of a shown window\n"
    "  close FORM                   the close box of a window; Form1 ends the program\n"
    "  ok                           close the open message box\n"
    "  set FORM.CONTROL.PROP VALUE  write one property, in the notation of the dump\n"
    "  dump                         print the state of every window\n"
    "\n"
    "Exit status: 0 when the script ran to its end or the main window was closed,\n"
    "2 for a bad command line or script (nothing is run), 1 for any other failure.\n";

namespace {

bool IsLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// The digits text[from, from + count) as a number, or -1.
int Field(std::string_view text, std::size_t from, std::size_t count) {
  int value = 0;
  for (std::size_t i = from; i < from + count; ++i) {
    if (text[i] < '0' || text[i] > '9') {
      return -1;
    }
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

bool ReadFile(const std::string& path, std::string& text, std::string& reason) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (file == nullptr) {
    reason = std::strerror(errno);
    return false;
  }
  char buffer[65536];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
    text.append(buffer, got);
  }
  // A directory opens but does not read.
  const bool failed = std::ferror(file) != 0;
  if (failed) {
    reason = std::strerror(errno);
  }
  std::fclose(file);
  return !failed;
}

}  // namespace

std::optional<vcl::TDateTime> ParseStartTime(std::string_view text) {
  if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
      text[16] != ':') {
    return std::nullopt;
  }
  const int year = Field(text, 0, 4);
  const int month = Field(text, 5, 2);
  const int day = Field(text, 8, 2);
  const int hour = Field(text, 11, 2);
  const int minute = Field(text, 14, 2);
  const int second = Field(text, 17, 2);
  if (year < 0 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) ||
      hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
    return std::nullopt;
  }
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  local.tm_isdst = -1;  // whatever the zone's rules say for that date
  const std::time_t seconds = std::mktime(&local);
  if (seconds == static_cast<std::time_t>(-1)) {
    return std::nullopt;
  }
  return std::chrono::system_clock::from_time_t(seconds);
}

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
        return "'" + args[i] + "' is not a date and time of the form YYYY-MM-DDTHH:MM:SS";
      }
    } else if (arg.size() > 1 && arg.front() == '-') {
      return "unknown option '" + arg + "'";
    } else if (haveScript) {
      return std::string("only one SCRIPT may be given");
    } else {
      options.script = arg;
      haveScript = true;
    }
  }
  return options;
}

int RunTool(std::span<const std::string> args, std::istream& in, std::ostream& out,
            std::ostream& err, const StartUp& startUp) {
  const auto parsed = ParseCommandLine(args);
  if (const auto* reason = std::get_if<std::string>(&parsed)) {
    err << "veltora-replay: " << *reason << "\nTry 'veltora-replay --help'.\n";
    return 2;
  }
  const Options& options = std::get<Options>(parsed);
  if (options.help) {
    out << kUsage;
    out.flush();
    return 0;
  }

  // The script is read and checked in full before the program starts.
  const std::string name = options.script == "-" ? "standard input" : options.script;
  std::string text;
  if (options.script == "-") {
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (in.bad()) {
      err << "veltora-replay: cannot read standard input\n";
      return 2;
    }
  } else if (std::string reason; !ReadFile(options.script, text, reason)) {
    err << "veltora-replay: cannot read " << name << ": " << reason << '\n';
    return 2;
  }
  if (const auto line = FirstNonUtf8Line(text)) {
    err << "veltora-replay: " << name << ": line " << *line << " is not UTF-8\n";
    return 2;
  }
  Script script = ParseScript(text);

  vcl::headless::HeadlessBackend backend(options.start.value_or(std::chrono::system_clock::now()));
  vcl::TApplication app(backend);
  bool started = false;
  int status = 1;
  backend.onException = [&](const std::string& message) {
    out.flush();
    err << "veltora-replay: " << (started ? "" : "start-up failed: ") << message << '\n';
  };
  // Called by Application->Run() once the forms exist: the names in the script can be
  // checked now, still before any command runs.
  backend.onRun = [&] {
    started = true;
    ResolveScript(script, app.Forms());
    if (!script.problems.empty()) {
      for (const Problem& problem : script.problems) {
        err << problem.line << ": " << problem.reason << '\n';
      }
      status = 2;
      return;
    }
    try {
      Runner runner(backend, script, out, err);
      runner.Run();
      status = runner.Result() == Runner::Outcome::Failed ? 2 : 0;
    } catch (const std::exception& e) {
      out.flush();
      err << "veltora-replay: " << e.what() << '\n';
      status = 1;
    }
  };
  const int startUpStatus = startUp();
  out.flush();
  if (startUpStatus != 0) {
    return 1;
  }
  if (!started) {
    err << "veltora-replay: the program did not start its message loop\n";
    return 1;
  }
  return status;
}

}  // namespace veltora::replay
