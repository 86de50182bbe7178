#include "vcl/qt/look.h"

#include <QApplication>
#include <QPalette>
#include <cmath>

namespace vcl::qt {

QString ToQString(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
namespace {

struct FontSubstitute {
  std::string_view layoutName;
  const char* family;
};

// One table for the whole program: the layouts' fonts and the Debian fonts that replace them.
constexpr FontSubstitute kFontSubstitutes[] = {
    {"Tahoma", "DejaVu Sans"},
    {"メイリオ", "Noto Sans CJK JP"},
    {"UD デジタル 教科書体 NP-B", "Klee One"},
};

}  // namespace

QString FontFamilyFor(std::string_view layoutName) {
  for (const auto& substitute : kFontSubstitutes) {
    if (substitute.layoutName == layoutName) {
      return QString::fromUtf8(substitute.family);
    }
  }
  return QString::fromUtf8(layoutName.data(), static_cast<qsizetype>(layoutName.size()));
}

int PixelSizeFor(int points) {
  const long pixels = std::lround(points * 96.0 / 72.0);
  return pixels < 1 ? 1 : static_cast<int>(pixels);
}

QFont QtFont(const TFont& font) {
  QFont qfont(FontFamilyFor(font.Name.get()));
  qfont.setPixelSize(PixelSizeFor(font.Size));
  const TFontStyles style = font.Style;
  qfont.setBold(style.Contains(fsBold));
  qfont.setItalic(style.Contains(fsItalic));
  qfont.setUnderline(style.Contains(fsUnderline));
  qfont.setStrikeOut(style.Contains(fsStrikeOut));
  return qfont;
}

QColor QtColor(TColor color) {
  if (IsSystemColor(color)) {
    const QPalette palette = QApplication::palette();
    switch (SystemColorOf(color)) {
      case SystemColor::ButtonFace:
        return palette.color(QPalette::Button);
      case SystemColor::WindowText:
        return palette.color(QPalette::WindowText);
      case SystemColor::Highlight:
        return palette.color(QPalette::Highlight);
    }
    return palette.color(QPalette::Window);
  }
  return QColor(static_cast<int>(RedOf(color)), static_cast<int>(GreenOf(color)),
                static_cast<int>(BlueOf(color)));
}

}  // namespace vcl::qt
