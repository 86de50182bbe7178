#include "vcl/show/look.h"

#include <cmath>

namespace vcl::show {
namespace {

constexpr FontSubstitute kFontSubstitutes[] = {
    {"Tahoma", "DejaVu Sans", "fonts-dejavu-core", {"Sans", "Gothic", "UI"}},
    {"メイリオ", "Noto Sans CJK JP", "fonts-noto-cjk", {"Sans", "Gothic", "UI"}},
    {"UD デジタル 教科書体 NP-B", "Klee One", "fonts-klee", {"Kyokasho", "Serif", "Mincho"}},
};

}  // namespace

const FontSubstitute* FontSubstituteFor(std::string_view layoutName) {
  for (const auto& substitute : kFontSubstitutes) {
    if (substitute.layoutName == layoutName) {
      return &substitute;
    }
  }
  return nullptr;
}

int PixelSizeFor(int points) {
  // In double, so that no size of an int overflows on the way.
  const double pixels = std::round(static_cast<double>(points) * 96.0 / 72.0);
  if (pixels < 1) {
    return 1;
  }
  return pixels > kMaxPixelSize ? kMaxPixelSize : static_cast<int>(pixels);
}

Rgb RgbOf(TColor color) {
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

}  // namespace vcl::show
