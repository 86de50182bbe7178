/*
 * Converts between pixel height and point size and keeps both in step on a TFont, whichever of the
 * two is set, passing each property change on to the control.
 */
#include "vcl/font.h"

#include <array>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace vcl {
namespace {

// Sizes far beyond any screen still convert without overflowing.
int Clamped(std::int64_t value) {
  constexpr std::int64_t kLow = std::numeric_limits<int>::min();
  constexpr std::int64_t kHigh = std::numeric_limits<int>::max();
  return static_cast<int>(value < kLow ? kLow : (value > kHigh ? kHigh : value));
}

}  // namespace

int FontSizeFromHeight(int height) {
  // 48 is half of 96, so the division rounds to nearest: height -11 gives (792 + 48) / 96 = 8.
  return Clamped((std::llabs(height) * 72 + 48) / 96);
}

int FontHeightFromSize(int size) {
  const std::int64_t magnitude = (std::llabs(size) * 96 + 36) / 72;
  return Clamped(size < 0 ? magnitude : -magnitude);
}

void TFont::SetHeight(int height) {
  height_ = height;
  // Size alone would lose the exact height: -14 gives size 11, which converts back to -15. The
  // flag keeps the height as given.
  settingHeight_ = true;
  Size = FontSizeFromHeight(height);
  settingHeight_ = false;
}

void TFont::Assign(const TFont& other) {
  Name = other.Name;
  SetHeight(other.height_);
  Color = other.Color;
  Style = other.Style;
  Charset = other.Charset;
}

void TFont::PropertyChanged(const PropertyBase& changed) {
  if (changed.Is(Size) && !settingHeight_) {
    height_ = FontHeightFromSize(Size);
  }
  control_.Tell(changed);
}

std::span<const std::pair<std::string_view, TFontCharset>> Identifiers(TFontCharset /*type*/) {
  static constexpr std::array<std::pair<std::string_view, TFontCharset>, 3> kNames{{
      {"ANSI_CHARSET", ANSI_CHARSET},
      {"DEFAULT_CHARSET", DEFAULT_CHARSET},
      {"SHIFTJIS_CHARSET", SHIFTJIS_CHARSET},
  }};
  return kNames;
}

}  // namespace vcl
