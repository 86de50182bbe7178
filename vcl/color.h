// Colours as the forms use them: 0x00BBGGRR for plain RGB colours, plus a few system colours
// that a backend resolves from the desktop's palette when it draws.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace vcl {

// A type of its own (not a plain number), so that a colour property is known as one at
// compile time.
enum TColor : std::uint32_t {};

constexpr TColor RGB(unsigned r, unsigned g, unsigned b) {
  return static_cast<TColor>(r | (g << 8) | (b << 16));
}

constexpr TColor clBlack = RGB(0x00, 0x00, 0x00);
constexpr TColor clWhite = RGB(0xFF, 0xFF, 0xFF);
constexpr TColor clRed = RGB(0xFF, 0x00, 0x00);
constexpr TColor clLime = RGB(0x00, 0xFF, 0x00);
constexpr TColor clBlue = RGB(0x00, 0x00, 0xFF);
constexpr TColor clYellow = RGB(0xFF, 0xFF, 0x00);
constexpr TColor clAqua = RGB(0x00, 0xFF, 0xFF);
constexpr TColor clGreen = RGB(0x00, 0x80, 0x00);
constexpr TColor clNavy = RGB(0x00, 0x00, 0x80);
constexpr TColor clPurple = RGB(0x80, 0x00, 0x80);
constexpr TColor clOlive = RGB(0x80, 0x80, 0x00);
constexpr TColor clTeal = RGB(0x00, 0x80, 0x80);
constexpr TColor clGray = RGB(0x80, 0x80, 0x80);
constexpr TColor clSkyBlue = RGB(0xA6, 0xCA, 0xF0);
constexpr TColor clMoneyGreen = RGB(0xC0, 0xDC, 0xC0);

// System colours carry a marker in the top byte; the low byte says which one.
constexpr std::uint32_t kSystemColorFlag = 0xFF000000u;
enum class SystemColor : std::uint8_t { ButtonFace = 1, WindowText = 2, Highlight = 3 };
constexpr TColor clBtnFace =
    static_cast<TColor>(kSystemColorFlag | static_cast<std::uint32_t>(SystemColor::ButtonFace));
constexpr TColor clWindowText =
    static_cast<TColor>(kSystemColorFlag | static_cast<std::uint32_t>(SystemColor::WindowText));
constexpr TColor clHighlight =
    static_cast<TColor>(kSystemColorFlag | static_cast<std::uint32_t>(SystemColor::Highlight));

constexpr bool IsSystemColor(TColor c) {
  return (c & kSystemColorFlag) == kSystemColorFlag;
}
constexpr SystemColor SystemColorOf(TColor c) {
  return static_cast<SystemColor>(c & 0xFFu);
}
constexpr unsigned RedOf(TColor c) {
  return c & 0xFFu;
}
constexpr unsigned GreenOf(TColor c) {
  return (c >> 8) & 0xFFu;
}
constexpr unsigned BlueOf(TColor c) {
  return (c >> 16) & 0xFFu;
}

// "clRed" -> clRed; nothing for a name that is not a colour constant.
std::optional<TColor> ColorFromName(std::string_view name);
// The constant's name, or "$00BBGGRR" for a colour that has none.
std::string ColorToString(TColor color);
// The inverse of ColorToString: a constant's name or "$00" and six upper-case hex digits.
std::optional<TColor> ColorFromString(std::string_view text);

}  // namespace vcl
