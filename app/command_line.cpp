/*
 * Works out what the player asked for from the arguments, the environment and the board settings
 * file. ReadGameOptions takes the command line, LoadBoardSettings reads the file and leaves its
 * lines to ReadBoardSettings, and SettleBoard then fills the gaps in the first with the second, so
 * it must come last. Addresses and names from both sources pass the same checks, which return the
 * problem or nothing. A bad value on the command line ends the reading, while a bad line in the
 * file is only left out.
 */
#include "app/command_line.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <ostream>

#include "app/player_name.h"
#include "app/version.h"

namespace veltora {
namespace {

// The speed range is written here by hand; it has to change together with the check and the
// message in ReadGameOptions.
constexpr std::string_view kHelp =
    "Usage: veltora [--best] [--board URL --name NAME] [--watch FILE [--speed N]]\n"
    "               [--version | --help]\n"
    "VELTORA, a small arcade game: steer the star between the two lanes of the road, dodge\n"
    "the red blocks and catch the blue items. The distance is the score.\n"
    "\n"
    "  --best        open the best runs (記録一覧) beside the title window\n"
    "  --watch FILE  watch a recorded game, in windows of its own\n"
    "  --speed N     watch N times faster (N from 0.1 to 1000; 1 is real time)\n"
    "  --board URL   send each finished game to the leaderboard at URL (http or https)\n"
    "                and show the ranks its runs got\n"
    "  --name NAME   the player's name on the board (1 to 16 characters)\n"
    "  --version     show the version and exit\n"
    "  --help        show this text and exit\n"
    "\n"
    "Every game played is kept in $XDG_DATA_HOME/veltora/games/ (by default\n"
    "~/.local/share/veltora/games/), one file per game. A board and a name set for good\n"
    "go in $XDG_CONFIG_HOME/veltora/board.conf (~/.config/veltora/board.conf) as\n"
    "\"board = URL\" and \"name = NAME\" lines; the command line wins.\n"
    "\n"
    "Qt's own options (-platform NAME, ...) are passed on to Qt; any other argument is\n"
    "ignored. See veltora(6).\n";

}  // namespace

// The first of the two options decides: "--help --version" prints only the help.
std::optional<int> AnswerInfoOption(std::span<const std::string_view> args, std::ostream& out,
                                    std::ostream& err) {
  for (const std::string_view arg : args) {
    if (arg == "--version") {
      out << kProductName << ' ' << kVersion << '\n';
    } else if (arg == "--help") {
      out << kHelp;
    } else {
      continue;
    }
    // Cleared so that an older error is not reported as this one. The flush makes buffered text
    // reach the output now, while a failure can still change the exit status.
    errno = 0;
    out.flush();
    if (!out) {
      // Never lost silently: a closed output, a full disk, a closed pipe with SIGPIPE ignored.
      err << "veltora: cannot write the output: "
          << (errno != 0 ? std::strerror(errno) : "the write failed") << '\n';
      return 1;
    }
    return 0;
  }
  return std::nullopt;
}

// An option's value is taken as it comes, even when it looks like an option: "--watch --best"
// watches a file named "--best" and opens no best runs. When an option is repeated, the last value
// stays.
std::optional<GameOptions> ReadGameOptions(std::span<const std::string_view> args,
                                           std::ostream& err) {
  GameOptions options;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (arg == "--best") {
      options.best = true;
    } else if (arg == "--board" || arg == "--name") {
      if (i + 1 >= args.size()) {
        err << "veltora: " << arg << " needs a value\n";
        return std::nullopt;
      }
      const std::string_view value = args[++i];
      const auto problem = arg == "--board" ? BoardUrlProblem(value) : PlayerNameProblem(value);
      if (problem) {
        err << "veltora: " << arg << ": " << *problem << '\n';
        return std::nullopt;
      }
      (arg == "--board" ? options.board : options.name) = std::string(value);
    } else if (arg == "--watch" || arg == "--speed") {
      if (i + 1 >= args.size()) {
        err << "veltora: " << arg << " needs a value\n";
        return std::nullopt;
      }
      const std::string_view value = args[++i];
      if (arg == "--watch") {
        options.watch = std::string(value);
        continue;
      }
      // strtod, not from_chars: every standard library the game is built with has it for a
      // double. Digits and one point only, so no locale, hexadecimal or infinity comes in.
      const std::string digits(value);
      char* end = nullptr;
      const double speed = std::strtod(digits.c_str(), &end);
      const bool plain =
          !digits.empty() && digits.find_first_not_of("0123456789.") == std::string::npos;
      // "1.2.3" has only permitted characters, but strtod stops at the second point, so `end`
      // falls short of the text; "." converts nothing and fails the same way. Both bounds are
      // included.
      if (!plain || end != digits.c_str() + digits.size() || !(speed >= 0.1) || !(speed <= 1000)) {
        err << "veltora: --speed takes a number from 0.1 to 1000\n";
        return std::nullopt;
      }
      options.speed = speed;
    }
  }
  return options;
}

// The order matters: the later steps cut the address at "://" and rely on the scheme check having
// found it.
std::optional<std::string> BoardUrlProblem(std::string_view url) {
  constexpr std::size_t kMostBytes = 2048;
  if (url.size() > kMostBytes) {
    return "the address is over 2048 bytes";
  }
  for (const char c : url) {
    // Bytes from 0x80 up are caught whether char is signed or not: as negative numbers by the
    // first test, as large ones by the second.
    if (c <= ' ' || c >= 0x7F) {
      return "the address holds a space, a control or a byte that is not ASCII";
    }
  }
  const auto lower = [](char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
  };
  std::string scheme;
  const std::size_t colon = url.find("://");
  // Without "://" the scheme stays empty and is refused below, so `colon` is a real position from
  // there on.
  for (const char c : url.substr(0, colon == std::string_view::npos ? 0 : colon)) {
    scheme += lower(c);
  }
  if (scheme != "http" && scheme != "https") {
    return "the address must start with http:// or https://";
  }
  const std::string_view rest = url.substr(colon + 3);
  const std::string_view authority = rest.substr(0, rest.find('/'));
  // ":8080" is a port without a host.
  if (authority.empty() || authority.front() == ':') {
    return "the address names no host";
  }
  if (authority.find('@') != std::string_view::npos) {
    return "the address must not hold a user or password";
  }
  if (rest.find_first_of("?#") != std::string_view::npos) {
    return "the address must not hold a query or a fragment";
  }
  return std::nullopt;
}

// `underHome` must be relative: joining an absolute path would discard $HOME.
std::filesystem::path XdgFolder(const char* variable, std::string_view underHome) {
  const char* named = std::getenv(variable);
  // A relative value would make the folder depend on where the game was started.
  if (named != nullptr && *named != '\0' && std::filesystem::path(named).is_absolute()) {
    return named;
  }
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0') {
    return std::filesystem::path(home) / underHome;
  }
  return {};
}

std::filesystem::path BoardSettingsFile() {
  const std::filesystem::path base = XdgFolder("XDG_CONFIG_HOME", ".config");
  // Empty stays empty; adding the names would give a path relative to the current folder.
  return base.empty() ? base : base / "veltora" / "board.conf";
}

// Each line stands by itself: a bad one does not undo an earlier good one, and of two good lines
// with the same key the later wins. Trimming '\r' lets files with CRLF line ends through.
BoardSettings ReadBoardSettings(std::string_view text, std::string_view file, std::ostream& err) {
  const auto trim = [](std::string_view s) {
    const std::size_t first = s.find_first_not_of(" \t\r");
    return first == std::string_view::npos
               ? std::string_view()
               : s.substr(first, s.find_last_not_of(" \t\r") - first + 1);
  };
  BoardSettings settings;
  int number = 0;
  for (std::size_t at = 0; at < text.size();) {
    // A last line without a line break runs to the end of the text; `at` then lies past it and the
    // loop ends.
    const std::size_t end = std::min(text.find('\n', at), text.size());
    const std::string_view line = trim(text.substr(at, end - at));
    at = end + 1;
    // Counted before blank and '#' lines are skipped, so that the number in a warning is the one
    // an editor shows.
    ++number;
    if (line.empty() || line.front() == '#') {
      continue;
    }
    // Only the first '=' divides the line; later ones belong to the value. Without one the whole
    // line becomes the key, and the test below refuses it.
    const std::size_t equals = line.find('=');
    const std::string_view key = trim(line.substr(0, equals));
    const std::string_view value =
        equals == std::string_view::npos ? std::string_view() : trim(line.substr(equals + 1));
    std::optional<std::string> problem;
    if (equals == std::string_view::npos || (key != "board" && key != "name")) {
      problem = "not a \"board = URL\" or \"name = NAME\" line";
    } else {
      problem = key == "board" ? BoardUrlProblem(value) : PlayerNameProblem(value);
    }
    if (problem) {
      // The line itself is not repeated: the terminal would show whatever it holds.
      err << "veltora: " << file << ':' << number << ": " << *problem << ", left out\n";
      continue;
    }
    (key == "board" ? settings.url : settings.name) = std::string(value);
  }
  return settings;
}

BoardSettings LoadBoardSettings(const std::filesystem::path& file, std::ostream& err) {
  constexpr std::size_t kMostBytes = std::size_t{64} * 1024;
  // With an error code, exists() reports trouble as false instead of throwing, so a path that
  // cannot be looked up counts as missing, with no message.
  std::error_code missing;
  if (file.empty() || !std::filesystem::exists(file, missing)) {
    return {};
  }
  std::ifstream in(file, std::ios::binary);
  // Room for one byte over the limit: a file of exactly 65536 bytes is accepted, while a 65537th
  // byte shows that it is too long.
  std::string text(kMostBytes + 1, '\0');
  in.read(text.data(), static_cast<std::streamsize>(text.size()));
  text.resize(static_cast<std::size_t>(in.gcount()));
  // A short file sets eof and fail on the stream, which is the usual case here, so only bad() and
  // a failed open count as errors.
  if (in.bad() || !in.is_open() || text.size() > kMostBytes) {
    err << "veltora: cannot read " << file.string() << " (or it is over 64 KiB), left out\n";
    return {};
  }
  return ReadBoardSettings(text, file.string(), err);
}

// Board and name are settled separately, so an address from the command line can go with a name
// from the file. A name without a board is accepted and changes nothing.
bool SettleBoard(GameOptions& options, const BoardSettings& saved, std::string_view file,
                 std::ostream& err) {
  // Noted before the gaps are filled: afterwards the board's origin could no longer be told.
  const bool asked = options.board.has_value();
  if (!asked) {
    options.board = saved.url;
  }
  if (!options.name) {
    options.name = saved.name;
  }
  if (options.board && !options.name) {
    err << "veltora: a board needs the player's name: --name NAME, or \"name = NAME\" in " << file
        << (asked ? "\n" : "; nothing is sent\n");
    // Only the command line's board makes it a bad start: the file's is left out.
    options.board.reset();
    return !asked;
  }
  return true;
}

}  // namespace veltora
