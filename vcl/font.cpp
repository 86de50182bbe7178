#include "vcl/font.h"

#include <cstdlib>

namespace vcl {

int FontSizeFromHeight(int height) {
  return (std::abs(height) * 72 + 48) / 96;
}
int FontHeightFromSize(int size) {
  const int magnitude = (std::abs(size) * 96 + 36) / 72;
  return size < 0 ? magnitude : -magnitude;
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
