#include "vcl/rtl.h"

#include <ctime>
#include <limits>

#include "vcl/application.h"
#include "vcl/exception.h"

namespace vcl {

int StrToInt(const std::string& text) {
  std::size_t pos = 0;
  bool negative = false;
  if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
    negative = text[pos] == '-';
    ++pos;
  }
  const std::size_t firstDigit = pos;
  std::int64_t magnitude = 0;
  constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<int>::max()} + 1;
  for (; pos < text.size(); ++pos) {
    const char c = text[pos];
    if (c < '0' || c > '9') {
      break;
    }
    magnitude = magnitude * 10 + (c - '0');
    if (magnitude > kLimit) {
      break;
    }
  }
  const bool whole = pos == text.size() && pos > firstDigit;
  const std::int64_t value = negative ? -magnitude : magnitude;
  if (!whole || value > std::numeric_limits<int>::max() ||
      value < std::numeric_limits<int>::min()) {
    throw EConvertError("'" + text + "' is not a valid integer value");
  }
  return static_cast<int>(value);
}

std::string IntToStr(std::int64_t value) {
  return std::to_string(value);
}

int ClampedAdd(int a, int b) {
  const std::int64_t sum = std::int64_t{a} + b;
  if (sum > std::numeric_limits<int>::max()) {
    return std::numeric_limits<int>::max();
  }
  if (sum < std::numeric_limits<int>::min()) {
    return std::numeric_limits<int>::min();
  }
  return static_cast<int>(sum);
}

TDateTime Now() {
  if (Application != nullptr) {
    return Application->LocalNow();
  }
  return std::chrono::system_clock::now();
}

std::string FormatDateTime(std::string_view pattern, TDateTime when) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(when);
  std::tm local{};
  localtime_r(&seconds, &local);
  auto twoDigits = [](int n) {
    return std::string{static_cast<char>('0' + n / 10 % 10), static_cast<char>('0' + n % 10)};
  };
  std::string out;
  for (std::size_t i = 0; i < pattern.size();) {
    auto starts = [&](std::string_view token) { return pattern.substr(i, token.size()) == token; };
    if (starts("yyyy")) {
      out += std::to_string(local.tm_year + 1900);
      i += 4;
    } else if (starts("mm")) {
      out += twoDigits(local.tm_mon + 1);
      i += 2;
    } else if (starts("dd")) {
      out += twoDigits(local.tm_mday);
      i += 2;
    } else if (starts("hh")) {
      out += twoDigits(local.tm_hour);
      i += 2;
    } else if (starts("nn")) {
      out += twoDigits(local.tm_min);
      i += 2;
    } else if (starts("ss")) {
      out += twoDigits(local.tm_sec);
      i += 2;
    } else {
      out += pattern[i];
      ++i;
    }
  }
  return out;
}

int TextLength(std::string_view text) {
  int count = 0;
  for (unsigned char c : text) {
    if ((c & 0xC0) != 0x80) {
      ++count;
    }
  }
  return count;
}

}  // namespace vcl
