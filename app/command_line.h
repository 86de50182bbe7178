// The few options the game answers before any window opens; every other argument is left to
// the window system's toolkit or ignored.
#pragma once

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
};

// The game's own options among `args`; the others are left alone. A missing or bad value is
// said on `err`, and then there are no options (the program ends with status 2).
std::optional<GameOptions> ReadGameOptions(std::span<const std::string_view> args,
                                           std::ostream& err);

}  // namespace veltora
