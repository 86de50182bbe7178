// What the board takes in before anything is replayed: the player's name and the recorded
// game, both untrusted. A game is reduced to its canonical form, whose digest keys the entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

#include "app/player_name.h"

namespace veltora::board {

inline constexpr std::size_t kMaxSubmissionBytes = 1 << 20;  // 1 MiB
inline constexpr std::size_t kMaxNameCharacters = kMaxPlayerNameCharacters;
// A late wake the board believes: each at most this long, all of them at most 1/20 (5 %) of
// the game's time.
inline constexpr std::uint64_t kMaxHoldMs = 1000;
inline constexpr std::uint64_t kHoldShareDivisor = 20;
// What one verification may cost; a `wait` of 20 bytes could otherwise cost far more.
inline constexpr std::uint64_t kMaxTimerEvents = 20'000'000;

// Why a submission is refused, in words for the JSON answer.
struct Refusal {
  std::string reason;
};

// A name of 1 to 16 characters of valid UTF-8, none a control or format character (Unicode
// Cc and Cf, so no bidirectional controls).
std::variant<std::string, Refusal> CheckName(std::string_view name);

struct CheckedGame {
  // The version line and the commands, one a line as "word args\n", with consecutive waits
  // and consecutive holds summed, a `wait` that can fire nothing left out, and nothing after
  // the main window's close: two files that replay alike share it.
  std::string canonical;
  std::string key;  // SHA-256 of `canonical`, lower-case hexadecimal
  std::uint64_t totalMs = 0;
  std::uint64_t holdMs = 0;
};

// Checks that `text` is a recorded game as the recorder writes it: the header line, then only
// wait, hold, click, close, ok and raise, with late wakes within their bounds.
std::variant<CheckedGame, Refusal> CheckRecordedGame(std::string_view text);

// The lower-case hexadecimal SHA-256 of `bytes`.
std::string Sha256Hex(std::string_view bytes);

}  // namespace veltora::board
