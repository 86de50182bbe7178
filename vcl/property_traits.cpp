/*
 * Turns layout values and script texts into typed property values, and string lists and font
 * styles back into text. A reader answers std::nullopt for input that does not fit, never a
 * partial or clamped value, so the caller can report what was expected. Script numbers go through
 * DigitsValue with a limit for their type, while layout numbers arrive parsed and are only checked
 * for range. What the two ToDump functions here print, the matching FromScript can read back.
 */
#include "vcl/property_traits.h"

#include <algorithm>
#include <array>
#include <limits>

namespace vcl {
namespace {

using Kind = LayoutValue::Kind;

// The order here is also the order in which ToDump prints the styles.
constexpr std::array<std::pair<std::string_view, TFontStyle>, 4> kStyleNames{{
    {"fsBold", fsBold},
    {"fsItalic", fsItalic},
    {"fsUnderline", fsUnderline},
    {"fsStrikeOut", fsStrikeOut},
}};

std::optional<TFontStyle> StyleNamed(std::string_view name) {
  for (const auto& [styleName, style] : kStyleNames) {
    if (styleName == name) {
      return style;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::int64_t> DigitsValue(std::string_view digits, std::int64_t limit) {
  // The empty text needs its own test, since all_of holds for an empty range and would let it pass
  // as 0.
  if (digits.empty() ||
      !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  std::int64_t value = 0;
  for (char c : digits) {
    // With limit 2147483648 and value 214748364, a digit 8 just fits, as (limit - 8) / 10 is
    // 214748364; a 9 gives 214748363 and is refused. The separate test for a negative difference
    // matters for small limits: with limit 3 and digit 5, -2 / 10 rounds to 0 and the 5 would
    // pass.
    const int digit = c - '0';
    // Asked before the digit is taken, so that no limit up to the largest int64 overflows.
    if (limit - digit < 0 || value > (limit - digit) / 10) {
      return std::nullopt;
    }
    value = value * 10 + digit;
  }
  return value;
}

std::optional<bool> PropertyTraits<bool>::FromLayout(const LayoutValue& value) {
  if (value.kind == Kind::Identifier && (value.text == "True" || value.text == "False")) {
    return value.text == "True";
  }
  return std::nullopt;
}

std::optional<bool> PropertyTraits<bool>::FromScript(std::string_view text) {
  if (text == "true" || text == "false") {
    return text == "true";
  }
  return std::nullopt;
}

std::optional<int> PropertyTraits<int>::FromLayout(const LayoutValue& value) {
  // The range is checked in 64 bits, before the cast could change the value.
  if (value.kind == Kind::Integer && value.integer >= std::numeric_limits<int>::min() &&
      value.integer <= std::numeric_limits<int>::max()) {
    return static_cast<int>(value.integer);
  }
  return std::nullopt;
}

std::optional<int> PropertyTraits<int>::FromScript(std::string_view text) {
  const bool negative = !text.empty() && text.front() == '-';
  // The limit is one above the largest int so that "-2147483648" can be read; the next test
  // refuses that magnitude without the minus. A lone "-" leaves no digits and is refused. Negation
  // happens in 64 bits, where it cannot overflow.
  const auto magnitude =
      DigitsValue(text.substr(negative ? 1 : 0), std::int64_t{std::numeric_limits<int>::max()} + 1);
  if (!magnitude || (!negative && *magnitude > std::numeric_limits<int>::max())) {
    return std::nullopt;
  }
  return static_cast<int>(negative ? -*magnitude : *magnitude);
}

std::optional<std::uint32_t> PropertyTraits<std::uint32_t>::FromLayout(const LayoutValue& value) {
  if (value.kind == Kind::Integer && value.integer >= 0 && value.integer <= 0xFFFFFFFFll) {
    return static_cast<std::uint32_t>(value.integer);
  }
  return std::nullopt;
}

std::optional<std::uint32_t> PropertyTraits<std::uint32_t>::FromScript(std::string_view text) {
  if (auto value = DigitsValue(text, 0xFFFFFFFFll)) {
    return static_cast<std::uint32_t>(*value);
  }
  return std::nullopt;
}

std::optional<TColor> PropertyTraits<TColor>::FromLayout(const LayoutValue& value) {
  if (value.kind == Kind::Identifier) {
    return ColorFromName(value.text);
  }
  // A colour given as a number must fit in 24 bits; larger and negative ones are refused.
  if (value.kind == Kind::Integer && value.integer >= 0 && value.integer <= 0xFFFFFF) {
    return static_cast<TColor>(value.integer);
  }
  return std::nullopt;
}

std::optional<std::string> PropertyTraits<std::string>::FromLayout(const LayoutValue& value) {
  if (value.kind == Kind::String) {
    return value.text;
  }
  return std::nullopt;
}

std::optional<TStrings> PropertyTraits<TStrings>::FromLayout(const LayoutValue& value) {
  if (value.kind != Kind::String) {
    return std::nullopt;
  }
  TStrings lines;
  std::string_view rest = value.text;
  // A line break ends a line and does not open another: "a\nb\n" gives two lines, "a\n\nb" three
  // with an empty one between, and an empty text gives none.
  while (!rest.empty()) {
    const std::size_t lineBreak = rest.find('\n');
    lines.emplace_back(rest.substr(0, lineBreak));
    rest.remove_prefix(lineBreak == std::string_view::npos ? rest.size() : lineBreak + 1);
  }
  return lines;
}

std::optional<TStrings> PropertyTraits<TStrings>::FromScript(std::string_view text) {
  TStrings lines;
  std::size_t i = 0;
  while (i < text.size()) {
    // Exactly one space stands between two lines. A second space, or one at the end, fails the
    // quote test that follows.
    if (!lines.empty()) {
      if (text[i] != ' ') {
        return std::nullopt;
      }
      ++i;
    }
    if (i >= text.size() || text[i] != '\'') {
      return std::nullopt;
    }
    std::string line;
    for (++i;; ++i) {
      if (i >= text.size()) {
        return std::nullopt;  // no closing quote
      }
      if (text[i] == '\'') {
        // A doubled quote stands for one quote: here i moves to the second of the pair and the
        // loop's own step passes it. At a closing quote the break skips that step, so i is
        // advanced by hand to the separator or the end.
        if (i + 1 < text.size() && text[i + 1] == '\'') {
          line += '\'';
          ++i;
          continue;
        }
        ++i;
        break;
      }
      line += text[i];
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

std::string PropertyTraits<TStrings>::ToDump(const TStrings& value) {
  std::string text;
  for (const std::string& line : value) {
    // The text is empty only before the first line, as even an empty line adds two quotes.
    text += text.empty() ? "'" : " '";
    for (const char c : line) {
      text += c;
      if (c == '\'') {
        text += '\'';
      }
    }
    text += '\'';
  }
  return text;
}

std::optional<TFontStyles> PropertyTraits<TFontStyles>::FromLayout(const LayoutValue& value) {
  if (value.kind != Kind::Set) {
    return std::nullopt;
  }
  TFontStyles styles;
  // One unknown name refuses the whole set; a name given twice changes nothing, since the bits are
  // merged with OR.
  for (const std::string& item : value.items) {
    const auto style = StyleNamed(item);
    if (!style) {
      return std::nullopt;
    }
    styles.bits |= *style;
  }
  return styles;
}

std::optional<TFontStyles> PropertyTraits<TFontStyles>::FromScript(std::string_view text) {
  // The size test comes first because front() and back() need a character and size() - 2 must not
  // wrap below zero.
  if (text.size() < 2 || text.front() != '[' || text.back() != ']') {
    return std::nullopt;
  }
  text = text.substr(1, text.size() - 2);
  TFontStyles styles;
  // "[]" must be answered here, as the loop would look up an empty name and refuse it.
  if (text.empty()) {
    return styles;
  }
  // Takes one name per round up to the next comma. Blanks are not trimmed, so "[fsBold, fsItalic]"
  // is refused, and so is a trailing comma, which leaves an empty name.
  for (;;) {
    const std::size_t comma = text.find(',');
    const auto style = StyleNamed(text.substr(0, comma));
    if (!style) {
      return std::nullopt;
    }
    styles.bits |= *style;
    if (comma == std::string_view::npos) {
      return styles;
    }
    text.remove_prefix(comma + 1);
  }
}

std::string PropertyTraits<TFontStyles>::ToDump(TFontStyles value) {
  std::string text = "[";
  for (const auto& [name, style] : kStyleNames) {
    if (value.Contains(style)) {
      // A size above 1 means that a name already follows the bracket, so a comma is due. Bold and
      // italic print as "[fsBold,fsItalic]" in whichever order they were set.
      text.append(text.size() > 1 ? "," : "").append(name);
    }
  }
  return text + "]";
}

}  // namespace vcl
