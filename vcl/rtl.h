// The run-time functions the forms call: conversions, the clock and date formatting.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace vcl {

// An optional "+" or "-" and one or more ASCII digits, within the signed 32-bit range.
// Anything else raises EConvertError "'TEXT' is not a valid integer value".
int StrToInt(const std::string& text);
std::string IntToStr(std::int64_t value);

// a + b, held to the signed 32-bit range instead of overflowing.
int ClampedAdd(int a, int b);

// The local date and time, as a point in time (see SetNowSource for the replay clock).
using TDateTime = std::chrono::system_clock::time_point;
TDateTime Now();

// Formats with the pattern letters "yyyy", "mm", "dd", "hh", "nn", "ss"; "/" is the date
// separator and ":" the time separator; every other character stands for itself.
std::string FormatDateTime(std::string_view pattern, TDateTime when);

// The number of characters (code points) of a UTF-8 text.
int TextLength(std::string_view text);

}  // namespace vcl
