// The player's name as the game sends it to a board and the board takes it: checked alike on
// both sides, so that the game says at start-up what the board would refuse.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace veltora {

inline constexpr std::size_t kMaxPlayerNameCharacters = 16;

// Decodes one UTF-8 character at text[at] and moves `at` past it; nothing for a malformed,
// overlong or surrogate sequence.
std::optional<char32_t> DecodeUtf8(std::string_view text, std::size_t& at);

// Why `name` is not a player's name (1 to 16 characters of valid UTF-8, none a control or
// format character: Unicode Cc and Cf, so no bidirectional controls); nothing when it is one.
std::optional<std::string> PlayerNameProblem(std::string_view name);

}  // namespace veltora
