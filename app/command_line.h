// The few options the game answers before any window opens; every other argument is left to
// the window system's toolkit or ignored.
#pragma once

#include <filesystem>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace veltora {

// For --version or --help among `args` (the program name left out): prints the answer on
// `out` and gives the exit status, 1 with a message on `err` when `out` cannot be written.
// Nothing otherwise: the game starts as usual.
std::optional<int> AnswerInfoOption(std::span<const std::string_view> args, std::ostream& out,
                                    std::ostream& err);

// What the game is asked to do beside playing.
struct GameOptions {
  bool best = false;                 // --best: open the best-runs window too
  std::optional<std::string> watch;  // --watch FILE: watch a recorded game instead of playing
  double speed = 1;                  // --speed N: watch N times faster
  std::optional<std::string> board;  // --board URL: send each finished game there
  std::optional<std::string> name;   // --name NAME: the player's name on the board
};

// The game's own options among `args`; the others are left alone. A missing or bad value is
// said on `err`, and then there are no options (the program ends with status 2).
std::optional<GameOptions> ReadGameOptions(std::span<const std::string_view> args,
                                           std::ostream& err);

// An address the game may send games to: http:// or https://, a host, no user, query or
// fragment, nothing that is not printable ASCII. Why not, or nothing when it is one.
std::optional<std::string> BoardUrlProblem(std::string_view url);

// The folder an XDG variable names ($XDG_DATA_HOME, say), or `underHome` in $HOME when it is
// unset, empty or not absolute. Empty when neither gives a folder.
std::filesystem::path XdgFolder(const char* variable, std::string_view underHome);

// Where a board is set for good: $XDG_CONFIG_HOME/veltora/board.conf, or
// ~/.config/veltora/board.conf. Empty when neither gives a folder.
std::filesystem::path BoardSettingsFile();

// The board's settings: a file of `board = URL` and `name = NAME` lines (blank and `#` lines
// skipped), then the command line, which wins. A bad line of the file is warned of on `err`
// (`file` names it) and left out; the game plays on. Nothing when the file is missing.
struct BoardSettings {
  std::optional<std::string> url;
  std::optional<std::string> name;
};
BoardSettings ReadBoardSettings(std::string_view text, std::string_view file, std::ostream& err);

// The settings file's board and name (nothing when there is no file); a file that cannot be
// read is said on `err`.
BoardSettings LoadBoardSettings(const std::filesystem::path& file, std::ostream& err);

// The board the game sends its games to and the name it sends them under, from the settings
// file's text and the options; nothing to send when no board is set. A board without a name
// is said on `err`: the command line's is a bad start (false), the file's is left out.
bool SettleBoard(GameOptions& options, const BoardSettings& saved, std::string_view file,
                 std::ostream& err);

}  // namespace veltora
