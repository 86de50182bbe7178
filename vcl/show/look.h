// How the component layer's fonts and colours look, for every backend alike: the fonts the
// layouts name and those that stand in for them, point sizes in pixels, the system colours
// and the panels' bevel. A backend only turns these into its toolkit's own values.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "vcl/color.h"

namespace vcl::show {

// A font the layouts name (a Windows font) and the Debian font that stands in for it, on the
// desktop and on the page alike.
struct FontSubstitute {
  std::string_view layoutName;
  const char* family;   // the page carries it; the desktop takes it when it is installed
  const char* package;  // the Debian package that installs `family`
  // Other Debian families the desktop takes instead, best first (unused ones are null).
  std::array<const char*, 5> alternatives;
  // Words in the names of installed Japanese families nearest in style, best first, for a
  // desktop with none of those.
  std::array<const char*, 3> nearest;
};

// The Debian packages to name when no installed font covers Japanese: the smallest first.
constexpr std::string_view kJapaneseFontPackages = "fonts-ipafont-gothic or fonts-noto-cjk";

// The stand-in for a font a layout names, or nullptr for a name that passes through.
const FontSubstitute* FontSubstituteFor(std::string_view layoutName);

// The largest pixel size a font is given: far taller than any window, and far from the end of
// an int, so that a huge Font.Size shows as a huge font on every backend.
constexpr int kMaxPixelSize = 4096;

// Point sizes are at 96 pixels per inch, whatever the display's DPI; at least 1 pixel, at most
// kMaxPixelSize.
int PixelSizeFor(int points);

// 0xRRGGBB.
using Rgb = std::uint32_t;

// A colour as shown: a plain one as it is, a system colour from the one palette of the game
// (that of the desktop front end's style, which the page shows too).
constexpr Rgb RgbOf(TColor color) {
  if (IsSystemColor(color)) {
    switch (SystemColorOf(color)) {
      case SystemColor::ButtonFace:
        return 0xEFEFEF;
      case SystemColor::WindowText:
        return 0x000000;
      case SystemColor::Highlight:
        return 0x308CC6;
    }
    return 0xEFEFEF;  // the window's colour
  }
  return (vcl::RedOf(color) << 16) | (vcl::GreenOf(color) << 8) | vcl::BlueOf(color);
}

// The raised one-pixel bevel of a panel: light on the top and left edges, shadow on the
// bottom and right ones.
constexpr Rgb kBevelLight = 0xFFFFFF;
constexpr Rgb kBevelShadow = 0xA0A0A0;

constexpr unsigned RedOf(Rgb rgb) {
  return (rgb >> 16) & 0xFFu;
}
constexpr unsigned GreenOf(Rgb rgb) {
  return (rgb >> 8) & 0xFFu;
}
constexpr unsigned BlueOf(Rgb rgb) {
  return rgb & 0xFFu;
}

}  // namespace vcl::show
