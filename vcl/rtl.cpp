#include "vcl/rtl.h"

#include <algorithm>
#include <ctime>
#include <limits>
#include <optional>
#include <string>

#include "vcl/application.h"
#include "vcl/exception.h"

namespace vcl {

namespace detail {
int StrToIntChecked(const std::string& text) {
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
}  // namespace detail

std::string IntToStr(std::int64_t value) {
  return std::to_string(value);
}

TDateTime Now() {
  if (Application != nullptr) {
    return Application->LocalNow();
  }
  return SystemNow();
}

TDateTime SystemNow() {
  return std::chrono::time_point_cast<std::chrono::milliseconds>(std::chrono::system_clock::now());
}

namespace {

// How far the zone's local time is ahead of UTC at `instant`. Only the offset comes from the
// C library; the date itself is worked out on days and milliseconds below.
std::chrono::seconds UtcOffsetAt(TDateTime instant) {
  // time_t is 32 bits wide in the browser's build: there an instant outside its range takes
  // the offset of the nearest one inside it.
  const std::int64_t wide =
      std::chrono::floor<std::chrono::seconds>(instant).time_since_epoch().count();
  const auto seconds = static_cast<std::time_t>(std::clamp<std::int64_t>(
      wide, std::numeric_limits<std::time_t>::min(), std::numeric_limits<std::time_t>::max()));
  // The race asks for the date on every tick, many times within one second: the C library's
  // answer (a lock and a walk through the zone's rules) is kept for the last second asked.
  struct Answer {
    std::time_t second;
    std::chrono::seconds offset;
  };
  thread_local std::optional<Answer> last;
  if (last && last->second == seconds) {
    return last->offset;
  }
  std::tm local{};
  const std::chrono::seconds offset(localtime_r(&seconds, &local) != nullptr ? local.tm_gmtoff : 0);
  last = Answer{seconds, offset};
  return offset;
}

}  // namespace

TDateTime EncodeLocalDateTime(int year, int month, int day, int hour, int minute, int second) {
  using namespace std::chrono;
  const sys_days date{std::chrono::year(year) / std::chrono::month(static_cast<unsigned>(month)) /
                      std::chrono::day(static_cast<unsigned>(day))};
  // The local reading taken as if it were UTC, then moved by the offset in force then; a
  // second look settles a reading near a change of the zone's offset.
  // In milliseconds from the start: where `long` is 32 bits, minutes since 1970 are not.
  const TDateTime asUtc = TDateTime(date) + hours(hour) + minutes(minute) + seconds(second);
  const TDateTime guess = asUtc - UtcOffsetAt(asUtc);
  return asUtc - UtcOffsetAt(guess);
}

std::string FormatDateTime(std::string_view pattern, TDateTime when) {
  using namespace std::chrono;
  // No pattern letter reads below the second, and the race asks for the date on every tick:
  // the last answer is kept with the pattern and the second it was made for. That second is
  // the clock's own (UTC): the zone's offset is whole seconds and goes by that second too, so
  // the same second reads the same locally, and a repeat needs no look at the zone at all.
  const std::int64_t second = floor<seconds>(when).time_since_epoch().count();
  struct Answer {
    std::string pattern;
    std::int64_t second = 0;
    std::string text;
  };
  thread_local std::optional<Answer> last;
  if (last && last->second == second && last->pattern == pattern) {
    return last->text;
  }
  const TDateTime local = when + UtcOffsetAt(when);
  const sys_days date = floor<days>(local);
  const year_month_day ymd(date);
  const hh_mm_ss<milliseconds> time(local - date);
  std::string out;
  auto twoDigits = [&out](std::int64_t n) {
    out += static_cast<char>('0' + n / 10 % 10);
    out += static_cast<char>('0' + n % 10);
  };
  for (std::size_t i = 0; i < pattern.size();) {
    auto starts = [&](std::string_view token) { return pattern.substr(i, token.size()) == token; };
    if (starts("yyyy")) {
      out += std::to_string(static_cast<int>(ymd.year()));
      i += 4;
    } else if (starts("mm")) {
      twoDigits(static_cast<unsigned>(ymd.month()));
      i += 2;
    } else if (starts("dd")) {
      twoDigits(static_cast<unsigned>(ymd.day()));
      i += 2;
    } else if (starts("hh")) {
      twoDigits(time.hours().count());
      i += 2;
    } else if (starts("nn")) {
      twoDigits(time.minutes().count());
      i += 2;
    } else if (starts("ss")) {
      twoDigits(time.seconds().count());
      i += 2;
    } else {
      out += pattern[i];
      ++i;
    }
  }
  last = Answer{std::string(pattern), second, out};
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
