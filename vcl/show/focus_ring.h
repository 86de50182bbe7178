// The ring that marks the focused button, the same on every backend: whichever way the focus
// came (a click, Tab, the window being activated), the button that Return and Space press is
// marked, in the highlight colour of the desktop's style, thick enough to see at a glance.
#pragma once

#include <cstdint>

namespace vcl::show {

enum class RingLine : std::uint8_t { Solid, Dotted };

struct FocusRing {
  std::uint32_t rgb;  // 0xRRGGBB
  int width;          // the line's thickness, in pixels at 96 DPI
  int inset;          // from the button's outer edge to the ring's outer edge, in pixels
  RingLine line;
};

// The desktop style's highlight blue, two pixels, just inside the button's own frame.
inline constexpr FocusRing kFocusRing{0x308CC6, 2, 2, RingLine::Solid};

constexpr int RedOf(const FocusRing& ring) {
  return static_cast<int>((ring.rgb >> 16) & 0xFF);
}
constexpr int GreenOf(const FocusRing& ring) {
  return static_cast<int>((ring.rgb >> 8) & 0xFF);
}
constexpr int BlueOf(const FocusRing& ring) {
  return static_cast<int>(ring.rgb & 0xFF);
}

}  // namespace vcl::show
