#include "vcl/qt/look.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPalette>
#include <array>
#include <cmath>
#include <iostream>
#include <utility>

namespace vcl::qt {

QString ToQString(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
namespace {

struct FontSubstitute {
  std::string_view layoutName;
  // The Debian families that stand in for it, best first; the first installed one is taken.
  std::array<const char*, 6> families;
  // Words in the names of the installed Japanese families nearest in style, best first, for
  // a machine with none of them.
  std::array<const char*, 3> nearest;
};

// One table for the whole program: the layouts' fonts and the Debian fonts that replace them.
// The Japanese Gothic families are those of the alternatives the package depends on
// (fonts-noto-cjk | fonts-ipafont-gothic | fonts-ipaexfont-gothic | fonts-vlgothic |
// fonts-takao-gothic), the proportional ones before the monospaced.
constexpr FontSubstitute kFontSubstitutes[] = {
    {"Tahoma", {"DejaVu Sans"}, {"Sans", "Gothic", "UI"}},
    {"メイリオ",
     {"Noto Sans CJK JP", "IPAPGothic", "IPAexGothic", "VL PGothic", "TakaoPGothic", "IPAGothic"},
     {"Sans", "Gothic", "UI"}},
    {"UD デジタル 教科書体 NP-B", {"Klee One"}, {"Kyokasho", "Serif", "Mincho"}},
};

// The packages to name when no installed font covers Japanese: the smallest first.
constexpr std::string_view kJapaneseFontPackages = "fonts-ipafont-gothic or fonts-noto-cjk";

const FontSubstitute* FindSubstitute(std::string_view layoutName) {
  for (const auto& substitute : kFontSubstitutes) {
    if (substitute.layoutName == layoutName) {
      return &substitute;
    }
  }
  return nullptr;
}

// The installed family that covers Japanese and is nearest in style, or an empty text. A
// monospaced family comes last: captions are not set in columns.
QString NearestJapaneseFamily(const FontSubstitute& substitute, const QStringList& japanese) {
  for (const char* word : substitute.nearest) {
    for (const QString& family : japanese) {
      if (family.contains(QLatin1String(word), Qt::CaseInsensitive) &&
          !family.contains(QLatin1String("Mono"), Qt::CaseInsensitive)) {
        return family;
      }
    }
  }
  for (const QString& family : japanese) {
    if (!family.contains(QLatin1String("Mono"), Qt::CaseInsensitive)) {
      return family;
    }
  }
  return japanese.isEmpty() ? QString() : japanese.front();
}

}  // namespace

FontChooser::FontChooser(QStringList installed, QStringList japanese, std::ostream& warnings)
    : installed_(std::move(installed)), japanese_(std::move(japanese)) {
  // Said once, as the fonts are first looked at: the captions would otherwise show boxes
  // without a word why. Any other choice of what is installed is the game's to make.
  if (japanese_.isEmpty()) {
    warnings << "veltora: no installed font covers Japanese, so Japanese captions may not "
                "show; install "
             << kJapaneseFontPackages << "\n";
    warnings.flush();
  }
}

QString FontChooser::FamilyFor(std::string_view layoutName) {
  const FontSubstitute* substitute = FindSubstitute(layoutName);
  if (substitute == nullptr) {
    return QString::fromUtf8(layoutName.data(), static_cast<qsizetype>(layoutName.size()));
  }
  const std::string key(layoutName);
  if (const auto chosen = chosen_.find(key); chosen != chosen_.end()) {
    return chosen->second;
  }
  QString family;
  for (const char* candidate : substitute->families) {
    if (candidate != nullptr &&
        installed_.contains(QString::fromUtf8(candidate), Qt::CaseInsensitive)) {
      family = QString::fromUtf8(candidate);
      break;
    }
  }
  if (family.isEmpty()) {
    family = NearestJapaneseFamily(*substitute, japanese_);
  }
  if (family.isEmpty()) {
    // Nothing near: the font matcher does what it can with the first name.
    family = QString::fromUtf8(substitute->families.front());
  }
  chosen_.emplace(key, family);
  return family;
}

QString FontFamilyFor(std::string_view layoutName) {
  // Asked of the font database once, when the first window is painted.
  static FontChooser chooser(QFontDatabase::families(),
                             QFontDatabase::families(QFontDatabase::Japanese), std::cerr);
  return chooser.FamilyFor(layoutName);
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
