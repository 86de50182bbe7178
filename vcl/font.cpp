#include "vcl/font.h"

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
  return Clamped((std::llabs(height) * 72 + 48) / 96);
}

int FontHeightFromSize(int size) {
  const std::int64_t magnitude = (std::llabs(size) * 96 + 36) / 72;
  return Clamped(size < 0 ? magnitude : -magnitude);
}

void TFont::SetHeight(int height) {
  height_ = height;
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

void TFont::PropertyChanged(PropertyId id) {
  if (id == PropertyId::FontSize && !settingHeight_) {
    height_ = FontHeightFromSize(Size);
  }
  control_.PropertyChanged(id);
}

}  // namespace vcl
