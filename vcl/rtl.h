// The run-time functions the forms call: conversions, the clock and date formatting.
#pragma once

#include <chrono>
#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

namespace vcl {

namespace detail {
// The whole rule of StrToInt, signs, range and error included.
int StrToIntChecked(const std::string& text);
}  // namespace detail

// An optional "+" or "-" and one or more ASCII digits, within the signed 32-bit range.
// Anything else raises EConvertError "'TEXT' is not a valid integer value".
// The game's counters are short runs of plain digits, read several times on every tick: up to
// nine digits cannot overflow, so they are read here, in line, without the general checks
// (bench/fast_paths_bench.cpp: six counters in 10-15 ns, against 18-38 ns through the whole
// rule).
inline int StrToInt(const std::string& text) {
  if (!text.empty() && text.size() <= 9) {
    int value = 0;
    for (const char c : text) {
      const auto digit = static_cast<unsigned>(c - '0');
      if (digit > 9) {
        return detail::StrToIntChecked(text);
      }
      value = value * 10 + static_cast<int>(digit);
    }
    return value;
  }
  return detail::StrToIntChecked(text);
}

std::string IntToStr(std::int64_t value);

// a + b, held to the signed 32-bit range instead of overflowing. In line: the counters of
// every tick go through it.
inline int ClampedAdd(int a, int b) {
  const std::int64_t sum = std::int64_t{a} + b;
  if (sum > std::numeric_limits<int>::max()) {
    return std::numeric_limits<int>::max();
  }
  if (sum < std::numeric_limits<int>::min()) {
    return std::numeric_limits<int>::min();
  }
  return static_cast<int>(sum);
}

// A point in time counted in milliseconds: wide enough for every instant of the years 1 to
// 9999, which a nanosecond count is not. The backend says what Now() returns (the replay
// tool's virtual clock, or the system's).
using TDateTime = std::chrono::sys_time<std::chrono::milliseconds>;
TDateTime Now();
// The system's clock, in milliseconds.
TDateTime SystemNow();

// The instant of a local date and time, by the zone's rules, for a date that exists (year 1 to
// 9999, month 1 to 12, day within the month) and a time within the day.
TDateTime EncodeLocalDateTime(int year, int month, int day, int hour, int minute, int second);

// Formats with the pattern letters "yyyy", "mm", "dd", "hh", "nn", "ss"; "/" is the date
// separator and ":" the time separator; every other character stands for itself.
std::string FormatDateTime(std::string_view pattern, TDateTime when);

// The number of characters (code points) of a UTF-8 text.
int TextLength(std::string_view text);

}  // namespace vcl
