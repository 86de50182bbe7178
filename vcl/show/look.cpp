#include "vcl/show/look.h"

#include <cmath>

namespace vcl::show {
namespace {

// The Japanese Gothic alternatives are the families of the packages the Debian package
// accepts instead of fonts-noto-cjk (fonts-ipafont-gothic, fonts-ipaexfont-gothic,
// fonts-vlgothic, fonts-takao-gothic), as Qt names them; the proportional before the
// monospaced.
constexpr FontSubstitute kFontSubstitutes[] = {
    {"Tahoma", "DejaVu Sans", "fonts-dejavu-core", {}, {"Sans", "Gothic", "UI"}},
    {"メイリオ",
     "Noto Sans CJK JP",
     "fonts-noto-cjk",
     {"IPAPGothic", "IPAexGothic", "VL PGothic", "TakaoPGothic", "IPAGothic"},
     {"Sans", "Gothic", "UI"}},
    {"UD デジタル 教科書体 NP-B", "Klee One", "fonts-klee", {}, {"Kyokasho", "Serif", "Mincho"}},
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

}  // namespace vcl::show
