/*
 * Checks and reads the version and start time of a recorded game's first line. Field turns
 * fixed-width digits into numbers and gives -1 for anything else, which the range checks in its
 * callers then reject. ParseGameHeader builds on ParseStartTime and CompareVersions, and adds the
 * milliseconds and the UTC offset that ParseStartTime does not accept.
 */
#include "tools/replay/header.h"

#include <algorithm>
#include <chrono>
#include <vector>

namespace veltora::replay {
namespace {

bool IsLeapYear(int year) {
  return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// `month` must be 1 to 12, since it indexes the table; ParseStartTime tests that first in the same
// condition.
int DaysInMonth(int year, int month) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

// The digits text[from, from + count) as a number, or -1.
int Field(std::string_view text, std::size_t from, std::size_t count) {
  // Does not check the length of `text`: the caller makes sure that the range lies inside it. Up
  // to nine digits fit in an int.
  int value = 0;
  for (std::size_t i = from; i < from + count; ++i) {
    if (text[i] < '0' || text[i] > '9') {
      return -1;
    }
    value = value * 10 + (text[i] - '0');
  }
  return value;
}

// The numbers of a dotted version, each of 1 to 9 digits; nothing for another text.
std::optional<std::vector<int>> VersionParts(std::string_view text) {
  std::vector<int> parts;
  while (true) {
    // Without a further dot the part runs to the end of the text. An empty part, as in "1..0" or
    // after the last dot of "1.", gives 0 here and is refused.
    const std::size_t dot = std::min(text.find('.'), text.size());
    if (dot == 0 || dot > 9) {
      return std::nullopt;
    }
    const int part = Field(text, 0, dot);
    if (part < 0) {
      return std::nullopt;
    }
    parts.push_back(part);
    if (dot == text.size()) {
      return parts;
    }
    text.remove_prefix(dot + 1);
  }
}

}  // namespace

std::optional<vcl::TDateTime> ParseStartTime(std::string_view text) {
  // The length is tested first, which makes the fixed positions here and in the Field calls below
  // valid.
  if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
      text[16] != ':') {
    return std::nullopt;
  }
  const int year = Field(text, 0, 4);
  const int month = Field(text, 5, 2);
  const int day = Field(text, 8, 2);
  const int hour = Field(text, 11, 2);
  const int minute = Field(text, 14, 2);
  const int second = Field(text, 17, 2);
  if (year < 1 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month) ||
      hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59) {
    return std::nullopt;
  }
  return vcl::EncodeLocalDateTime(year, month, day, hour, minute, second);
}

int CompareVersions(std::string_view a, std::string_view b) {
  // A text that is not a dotted version becomes an empty list and so compares as all zeros;
  // ParseGameHeader checks the shape of `version` before it compares.
  const std::vector<int> left = VersionParts(a).value_or(std::vector<int>{});
  const std::vector<int> right = VersionParts(b).value_or(std::vector<int>{});
  for (std::size_t i = 0; i < std::max(left.size(), right.size()); ++i) {
    const int x = i < left.size() ? left[i] : 0;
    const int y = i < right.size() ? right[i] : 0;
    if (x != y) {
      return x < y ? -1 : 1;
    }
  }
  return 0;
}

std::optional<GameHeader> ParseGameHeader(std::string_view version, std::string_view start,
                                          std::string_view ownVersion, std::string& problem) {
  const auto parts = VersionParts(version);
  if (!parts || parts->size() != 4) {
    problem = "the game's version is four dot-separated numbers, such as 1.0.0.0";
    return std::nullopt;
  }
  // A later version may write what this one cannot read.
  if (CompareVersions(version, ownVersion) > 0) {
    problem = "recorded by a newer version (" + std::string(version) + ")";
    return std::nullopt;
  }
  // YYYY-MM-DDTHH:MM:SS.mmm+HH:MM
  const bool shaped = start.size() == 29 && start[19] == '.' &&
                      (start[23] == '+' || start[23] == '-') && start[26] == ':';
  // The date and time take 19 characters, ".250" four and "+09:00" six, 29 in all. When the shape
  // is wrong nothing is cut out, and the empty `seconds` leads to the refusal below.
  const auto seconds = shaped ? ParseStartTime(start.substr(0, 19)) : std::nullopt;
  const int millis = shaped ? Field(start, 20, 3) : -1;
  const int offsetHours = shaped ? Field(start, 24, 2) : -1;
  const int offsetMinutes = shaped ? Field(start, 27, 2) : -1;
  if (!seconds || millis < 0 || offsetHours < 0 || offsetHours > 23 || offsetMinutes < 0 ||
      offsetMinutes > 59) {
    problem =
        "the game's start is a local date and time with its UTC offset, "
        "YYYY-MM-DDTHH:MM:SS.mmm+HH:MM";
    return std::nullopt;
  }
  // The offset is checked but not applied: a start of 14:03:07.250+09:00 gives the instant
  // 14:03:07.250, while `start` keeps the offset as written.
  return GameHeader{std::string(version), std::string(start),
                    *seconds + std::chrono::milliseconds(millis)};
}

}  // namespace veltora::replay
