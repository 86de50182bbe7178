// The ring that marks the focused button, the same on every backend: whichever way the focus
// came (a click, Tab, the window being activated), the button that Return and Space press is
// marked, in the highlight colour of the desktop's style, thick enough to see at a glance.
#pragma once

#include <cstdint>

#include "vcl/show/look.h"

namespace vcl::show {

enum class RingLine : std::uint8_t { Solid, Dotted };

struct FocusRing {
  Rgb rgb;
  int width;  // the line's thickness, in pixels at 96 DPI
  int inset;  // from the button's outer edge to the ring's outer edge, in pixels
  RingLine line;
};

// The desktop style's highlight blue (clHighlight's), two pixels, just inside the button's
// own frame.
inline constexpr FocusRing kFocusRing{RgbOf(clHighlight), 2, 2, RingLine::Solid};

}  // namespace vcl::show
