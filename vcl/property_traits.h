// What each C++ type of a published property means as text, in one table per type: how a
// layout writes it, how a replay `set` writes it, how the dump prints it, and what to say when
// a text does not fit. A property of a type without traits does not compile.
//
// Values compare with the type's own operator== (Property<T> writes only a changed value).
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "vcl/color.h"
#include "vcl/font.h"
#include "vcl/layout.h"

namespace vcl {

template <class T>
struct PropertyTraits;

// The value of a run of decimal digits, without a sign, or nothing when the text is not one or
// the value lies above `limit`: the one reading of a number's digits, for the layouts' and the
// replay scripts' numbers alike.
std::optional<std::int64_t> DigitsValue(std::string_view digits, std::int64_t limit);

template <>
struct PropertyTraits<bool> {
  static std::string LayoutExpects() { return "True or False"; }
  static std::string_view ScriptExpects() { return "true or false"; }
  static std::optional<bool> FromLayout(const LayoutValue& value);
  static std::optional<bool> FromScript(std::string_view text);
  static std::string ToDump(bool value) { return value ? "true" : "false"; }
};

// A signed 32-bit whole number.
template <>
struct PropertyTraits<int> {
  static std::string LayoutExpects() { return "a whole number"; }
  static std::string_view ScriptExpects() { return "a whole number in the signed 32-bit range"; }
  static std::optional<int> FromLayout(const LayoutValue& value);
  static std::optional<int> FromScript(std::string_view text);
  static std::string ToDump(int value) { return std::to_string(value); }
};

// An unsigned 32-bit whole number (a timer's Interval).
template <>
struct PropertyTraits<std::uint32_t> {
  static std::string LayoutExpects() { return "a whole number from 0 to 4294967295"; }
  static std::string_view ScriptExpects() { return "a whole number from 0 to 4294967295"; }
  static std::optional<std::uint32_t> FromLayout(const LayoutValue& value);
  static std::optional<std::uint32_t> FromScript(std::string_view text);
  static std::string ToDump(std::uint32_t value) { return std::to_string(value); }
};

template <>
struct PropertyTraits<TColor> {
  static std::string LayoutExpects() { return "a colour"; }
  static std::string_view ScriptExpects() {
    return "a colour name or $00 and six upper-case hexadecimal digits";
  }
  static std::optional<TColor> FromLayout(const LayoutValue& value);
  static std::optional<TColor> FromScript(std::string_view text) { return ColorFromString(text); }
  static std::string ToDump(TColor value) { return ColorToString(value); }
};

template <>
struct PropertyTraits<std::string> {
  static std::string LayoutExpects() { return "a quoted string"; }
  static std::string_view ScriptExpects() { return "a text"; }
  static std::optional<std::string> FromLayout(const LayoutValue& value);
  static std::optional<std::string> FromScript(std::string_view text) { return std::string(text); }
  static std::string ToDump(const std::string& value) { return value; }
};

// The lines of a list, first to last.
using TStrings = std::vector<std::string>;

// A layout writes the lines as one quoted string, a line break between two lines; a `set` and
// the dump as quoted lines one after the other, '' for a quote: 'one' 'it''s'.
template <>
struct PropertyTraits<TStrings> {
  static std::string LayoutExpects() { return "a quoted string of lines"; }
  static std::string_view ScriptExpects() { return "quoted lines such as 'one' 'two'"; }
  static std::optional<TStrings> FromLayout(const LayoutValue& value);
  static std::optional<TStrings> FromScript(std::string_view text);
  static std::string ToDump(const TStrings& value);
};

// A set of font styles: "[fsBold, fsItalic]" in a layout, "[fsBold,fsItalic]" elsewhere.
template <>
struct PropertyTraits<TFontStyles> {
  static std::string LayoutExpects() { return "a set of font styles"; }
  static std::string_view ScriptExpects() { return "a set of font styles such as [fsBold]"; }
  static std::optional<TFontStyles> FromLayout(const LayoutValue& value);
  static std::optional<TFontStyles> FromScript(std::string_view text);
  static std::string ToDump(TFontStyles value);
};

// An enumeration is written by the names its header lists: `Identifiers(E{})` gives them.
template <class E>
requires std::is_enum_v<E>
struct PropertyTraits<E> {
  static std::string LayoutExpects() {
    std::string names;
    for (const auto& [name, value] : Identifiers(E{})) {
      names += (names.empty() ? "" : ", ") + std::string(name);
    }
    return "one of " + names;
  }
  static std::string_view ScriptExpects() { return "one of the identifiers of the type"; }
  static std::optional<E> FromLayout(const LayoutValue& value) {
    if (value.kind != LayoutValue::Kind::Identifier) {
      return std::nullopt;
    }
    return FromScript(value.text);
  }
  static std::optional<E> FromScript(std::string_view text) {
    for (const auto& [name, value] : Identifiers(E{})) {
      if (name == text) {
        return value;
      }
    }
    return std::nullopt;
  }
  static std::string ToDump(E value) {
    for (const auto& [name, known] : Identifiers(E{})) {
      if (known == value) {
        return std::string(name);
      }
    }
    return std::to_string(static_cast<long long>(value));
  }
};

}  // namespace vcl
