// The few options the game answers before any window opens; every other argument is left to
// the window system's toolkit or ignored.
#pragma once

#include <iosfwd>
#include <optional>
#include <span>
#include <string_view>

namespace veltora {

// For --version or --help among `args` (the program name left out): prints the answer on
// `out` and gives the exit status, 1 with a message on `err` when `out` cannot be written.
// Nothing otherwise: the game starts as usual.
std::optional<int> AnswerInfoOption(std::span<const std::string_view> args, std::ostream& out,
                                    std::ostream& err);

}  // namespace veltora
