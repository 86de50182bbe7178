/*
 * Checks submitted names and recorded games, and turns an accepted game into a canonical text
 * whose SHA-256 is its key. CheckRecordedGame reads the lines in order: the first must satisfy
 * HeaderVersion, and later ones are split by Words, checked and handed to Canonical, which merges
 * neighbouring times. Recordings that differ only in start time, spacing, line ends or the way
 * their waits are split up therefore share a key. The first fault found ends the check with a
 * Refusal, and the time totals saturate so that a long game cannot wrap past a limit.
 */
#include "tools/board/submission.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>
#include <utility>
#include <vector>

#include "app/player_name.h"
#include "app/version.h"

namespace veltora::board {

namespace {

// The bound on length also bounds the value, so callers can convert without overflow: 5 digits for
// a version part, 15 for a time.
bool IsDigits(std::string_view text, std::size_t most) {
  return !text.empty() && text.size() <= most &&
         std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

// A window or control name as the layouts write them.
bool IsName(std::string_view text) {
  const auto letter = [](char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
  };
  return !text.empty() && text.size() <= 64 && letter(text[0]) &&
         std::ranges::all_of(text, [&](char c) { return letter(c) || (c >= '0' && c <= '9'); });
}

// `game 1.0.0.0 2026-12-26T14:03:07.250+09:00`: the version, or nothing.
std::optional<std::string_view> HeaderVersion(const std::vector<std::string_view>& words) {
  if (words.size() != 3 || words[0] != "game") {
    return std::nullopt;
  }
  const std::string_view version = words[1];
  std::size_t parts = 0;
  // Runs while from equals the size as well, so a trailing dot gives an empty last part, which
  // IsDigits refuses: `1.0.0.` fails at its fourth part.
  for (std::size_t from = 0; from <= version.size(); ++parts) {
    const std::size_t dot = std::min(version.find('.', from), version.size());
    if (!IsDigits(version.substr(from, dot - from), 5)) {
      return std::nullopt;
    }
    from = dot + 1;
  }
  // YYYY-MM-DDTHH:MM:SS.mmm+HH:MM, digits where the pattern has 9.
  constexpr std::string_view kPattern = "9999-99-99T99:99:99.999+99:99";
  const std::string_view start = words[2];
  if (parts != 4 || start.size() != kPattern.size()) {
    return std::nullopt;
  }
  for (std::size_t i = 0; i < start.size(); ++i) {
    // The pattern's + accepts either sign of the offset. Only the shape is checked, not whether
    // the date exists.
    const bool fits = kPattern[i] == '9'   ? (start[i] >= '0' && start[i] <= '9')
                      : kPattern[i] == '+' ? (start[i] == '+' || start[i] == '-')
                                           : start[i] == kPattern[i];
    if (!fits) {
      return std::nullopt;
    }
  }
  return version;
}

// The four numbers of a version; each has at most 5 digits.
std::array<long, 4> VersionNumbers(std::string_view version) {
  std::array<long, 4> numbers{};
  std::size_t part = 0;
  for (const char c : version) {
    if (c == '.') {
      part = std::min<std::size_t>(part + 1, 3);
    } else {
      numbers[part] = numbers[part] * 10 + (c - '0');
    }
  }
  return numbers;
}

std::vector<std::string_view> Words(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t at = 0;
  // A fifth word is enough to show that a line has too many, as the longest command, `hold MS LATE
  // THEN`, has four.
  while (at < line.size() && words.size() <= 4) {
    if (line[at] == ' ' || line[at] == '\t') {
      ++at;
      continue;
    }
    const std::size_t end = std::min(line.find_first_of(" \t", at), line.size());
    words.push_back(line.substr(at, end - at));
    at = end;
  }
  return words;
}

std::uint64_t SaturatingAdd(std::uint64_t a, std::uint64_t b) {
  return a > UINT64_MAX - b ? UINT64_MAX : a + b;
}

// Builds the canonical commands: runs of waits and of holds summed, a `wait` left out when no
// hold since the last one left a tick overdue for it to fire.
class Canonical {
 public:
  explicit Canonical(std::string_view version) {
    text_ = "game ";
    text_.append(version);
    text_ += '\n';
  }
  void Wait(std::uint64_t ms) {
    FlushHold();
    // An unset wait_ means no wait, a set 0 means a `wait 0`, which FlushWait may have to write.
    wait_ = SaturatingAdd(wait_.value_or(0), ms);
  }
  void Hold(std::uint64_t ms) {
    FlushWait();
    // Cannot overflow: CheckRecordedGame refuses a single hold over the limit before the call and
    // a sum over it after.
    hold_ += ms;
  }
  void Other(std::string_view line) {
    FlushHold();
    FlushWait();
    text_.append(line);
    text_ += '\n';
  }
  // Includes the hold still being summed, which FlushHold has not recorded yet.
  std::uint64_t LongestHold() const { return std::max(longestHold_, hold_); }
  std::string Finish() {
    FlushHold();
    FlushWait();
    return std::move(text_);
  }

 private:
  void FlushHold() {
    if (hold_ > 0) {
      longestHold_ = std::max(longestHold_, hold_);
      text_ += "hold " + std::to_string(hold_) + '\n';
      hold_ = 0;
      overdue_ = true;
    }
  }
  void FlushWait() {
    // After `hold 5` a `wait 0` is written, since it fires the overdue tick; a second `wait 0`
    // after the next click is dropped, as nothing is overdue any more.
    if (wait_ && (*wait_ > 0 || overdue_)) {
      text_ += "wait " + std::to_string(*wait_) + '\n';
      overdue_ = false;
    }
    wait_.reset();
  }

  std::string text_;
  std::optional<std::uint64_t> wait_;
  std::uint64_t hold_ = 0;
  std::uint64_t longestHold_ = 0;
  bool overdue_ = false;
};

}  // namespace

std::variant<std::string, Refusal> CheckName(std::string_view name) {
  if (auto problem = PlayerNameProblem(name)) {
    return Refusal{std::move(*problem)};
  }
  return std::string(name);
}

std::variant<CheckedGame, Refusal> CheckRecordedGame(std::string_view text) {
  if (text.size() > kMaxSubmissionBytes) {
    return Refusal{"the game is over 1 MiB"};
  }
  for (std::size_t at = 0; at < text.size();) {
    if (!DecodeUtf8(text, at)) {
      return Refusal{"the game is not valid UTF-8"};
    }
  }
  // Empty until the header is accepted, so a blank first line is refused while later ones are
  // skipped.
  std::optional<Canonical> canonical;
  CheckedGame game;
  bool closed = false;  // the main window's close: nothing after it is played
  int number = 0;
  for (std::size_t from = 0; from < text.size();) {
    const std::size_t end = std::min(text.find('\n', from), text.size());
    std::string_view line = text.substr(from, end - from);
    from = end + 1;
    ++number;
    if (line.ends_with('\r')) {
      line.remove_suffix(1);
    }
    const std::vector<std::string_view> words = Words(line);
    const auto refuse = [&](std::string_view why) {
      return Refusal{"line " + std::to_string(number) + ": " + std::string(why)};
    };
    if (!canonical) {
      const std::optional<std::string_view> version = HeaderVersion(words);
      if (!version) {
        return refuse("a recorded game starts with its `game VERSION START` line");
      }
      if (VersionNumbers(*version) > VersionNumbers(kVersion)) {
        return refuse("recorded by a newer version (" + std::string(*version) + ")");
      }
      canonical.emplace(*version);
      continue;
    }
    if (words.empty()) {
      continue;
    }
    const std::string_view word = words[0];
    const std::size_t args = words.size() - 1;
    if (word == "wait" || word == "hold") {
      // `hold MS LATE` is `wait MS-1` then `hold LATE+1`, `hold MS LATE THEN` the same then
      // `wait THEN` (`hold LATE` then `wait THEN` for MS 0): checked and keyed as those.
      std::uint64_t numbers[3] = {0, 0, 0};
      if (args < 1 || args > (word == "hold" ? 3U : 1U) ||
          !std::all_of(words.begin() + 1, words.end(),
                       [](std::string_view digits) { return IsDigits(digits, 15); })) {
        return refuse("a time is 1 to 15 digits");
      }
      for (std::size_t i = 0; i < args; ++i) {
        std::from_chars(words[i + 1].data(), words[i + 1].data() + words[i + 1].size(), numbers[i]);
      }
      // Lines after the close are still checked for form but add neither time nor text.
      if (closed) {
        continue;
      }
      // Saturates because the input can exceed 64 bits: 1 MiB holds nearly 50,000 waits of 15
      // digits, about 5e19 ms.
      game.totalMs = SaturatingAdd(
          game.totalMs, SaturatingAdd(numbers[0], SaturatingAdd(numbers[1], numbers[2])));
      if (word == "wait") {
        canonical->Wait(numbers[0]);
        continue;
      }
      // `hold 20 3 50` becomes wait 19, hold 4, wait 50, in all 73 ms like the line's own numbers.
      // `hold 0 7 50` becomes hold 7, wait 50, while `hold 0 7` is refused.
      const bool spanFirst = args >= 2 && numbers[0] > 0;
      const std::uint64_t ms = args == 1   ? numbers[0]
                               : spanFirst ? SaturatingAdd(numbers[1], 1)
                                           : numbers[1];
      if (ms == 0 || (args == 2 && numbers[0] == 0)) {
        return refuse("a hold is at least 1 ms");
      }
      if (spanFirst) {
        canonical->Wait(numbers[0] - 1);
      }
      if (ms > kMaxHoldMs) {
        return refuse("a late wake of more than 1000 ms");
      }
      game.holdMs = SaturatingAdd(game.holdMs, ms);
      canonical->Hold(ms);
      // Neighbouring holds are summed, so two of 600 ms make 1200 and are refused though each
      // passes alone.
      if (canonical->LongestHold() > kMaxHoldMs) {
        return refuse("a late wake of more than 1000 ms");
      }
      if (args == 3) {
        canonical->Wait(numbers[2]);
      }
    } else if (word == "click" && args == 1) {
      const std::size_t dot = words[1].find('.');
      if (dot == std::string_view::npos || !IsName(words[1].substr(0, dot)) ||
          !IsName(words[1].substr(dot + 1))) {
        return refuse("a click names FORM.BUTTON");
      }
      if (!closed) {
        // Rebuilt with one space, so that tabs or extra spaces do not change the key.
        canonical->Other("click " + std::string(words[1]));
      }
    } else if ((word == "close" || word == "raise") && args == 1) {
      if (!IsName(words[1])) {
        return refuse("a window's name expected");
      }
      if (!closed) {
        canonical->Other(std::string(word) + " " + std::string(words[1]));
        // Set after the line is recorded, so the close itself is part of the key.
        closed = word == "close" && words[1] == "Form1";
      }
    } else if (word == "ok" && args == 0) {
      if (!closed) {
        canonical->Other("ok");
      }
    } else {
      return refuse("not a line a recorded game holds");
    }
  }
  if (!canonical) {
    // Reached only by an empty text, as a first line is otherwise accepted or refused in the loop.
    return Refusal{"line 1: a recorded game starts with its `game VERSION START` line"};
  }
  // Multiplied rather than divided so that no remainder is lost; a share exactly at the limit
  // passes.
  if (game.holdMs * kHoldShareDivisor > game.totalMs) {
    return Refusal{"late wakes over 5 % of the game's time"};
  }
  game.canonical = canonical->Finish();
  game.key = Sha256Hex(game.canonical);
  return game;
}

std::string Sha256Hex(std::string_view bytes) {
  std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
  unsigned int size = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest.data(), &size, EVP_sha256(), nullptr);
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  // The 32 bytes become 64 lowercase digits, the high half of each byte first.
  for (unsigned int i = 0; i < size; ++i) {
    hex += kHex[digest[i] >> 4];
    hex += kHex[digest[i] & 0x0F];
  }
  return hex;
}

}  // namespace veltora::board
