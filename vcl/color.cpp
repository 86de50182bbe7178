/*
 * Converts colors to and from text through one table of names, with a "$" and eight hex digits as
 * the form for a color that has no name.
 */
#include "vcl/color.h"

#include <array>
#include <cstdio>
#include <utility>

namespace vcl {
namespace {

// Searched from the top in both directions, so if two entries shared a value, the earlier name
// would be the one written.
constexpr std::array<std::pair<std::string_view, TColor>, 18> kNamedColors{{
    {"clBlack", clBlack},
    {"clWhite", clWhite},
    {"clRed", clRed},
    {"clLime", clLime},
    {"clBlue", clBlue},
    {"clYellow", clYellow},
    {"clAqua", clAqua},
    {"clGreen", clGreen},
    {"clNavy", clNavy},
    {"clPurple", clPurple},
    {"clOlive", clOlive},
    {"clTeal", clTeal},
    {"clGray", clGray},
    {"clSkyBlue", clSkyBlue},
    {"clMoneyGreen", clMoneyGreen},
    {"clBtnFace", clBtnFace},
    {"clWindowText", clWindowText},
    {"clHighlight", clHighlight},
}};

bool IsUpperHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F');
}

}  // namespace

std::optional<TColor> ColorFromName(std::string_view name) {
  for (const auto& [colorName, color] : kNamedColors) {
    if (colorName == name) {
      return color;
    }
  }
  return std::nullopt;
}

std::string ColorToString(TColor color) {
  for (const auto& [colorName, namedColor] : kNamedColors) {
    if (namedColor == color) {
      return std::string(colorName);
    }
  }
  // Exactly "$", eight digits and the terminating null.
  char text[10];
  std::snprintf(text, sizeof text, "$%08X", static_cast<unsigned>(color));
  return text;
}

std::optional<TColor> ColorFromString(std::string_view text) {
  if (auto named = ColorFromName(text)) {
    return named;
  }
  // Nine characters starting "$00" leave six digits, so the value stays within 24 bits and cannot
  // overflow.
  if (text.size() != 9 || text.substr(0, 3) != "$00") {
    return std::nullopt;
  }
  std::uint32_t value = 0;
  for (char c : text.substr(3)) {
    if (!IsUpperHexDigit(c)) {
      return std::nullopt;
    }
    // The check above leaves only 0-9 and A-F, so one comparison tells them apart: "$000000FF"
    // ends as 15 * 16 + 15 = 255.
    value = value * 16 + static_cast<std::uint32_t>(c <= '9' ? c - '0' : c - 'A' + 10);
  }
  return static_cast<TColor>(value);
}

}  // namespace vcl
