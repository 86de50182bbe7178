#include "vcl/qt/look.h"

#include <QApplication>
#include <QFontDatabase>
#include <QPalette>
#include <iostream>
#include <utility>

namespace vcl::qt {

QString ToQString(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}
namespace {

using show::FontSubstitute;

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
             << show::kJapaneseFontPackages << "\n";
    warnings.flush();
  }
}

QString FontChooser::FamilyFor(std::string_view layoutName) {
  const FontSubstitute* substitute = show::FontSubstituteFor(layoutName);
  if (substitute == nullptr) {
    return QString::fromUtf8(layoutName.data(), static_cast<qsizetype>(layoutName.size()));
  }
  const std::string key(layoutName);
  if (const auto chosen = chosen_.find(key); chosen != chosen_.end()) {
    return chosen->second;
  }
  // The first of the Debian stand-ins that is installed, else the nearest in style.
  QString family;
  const auto installed = [this](const char* candidate) {
    return candidate != nullptr &&
           installed_.contains(QString::fromUtf8(candidate), Qt::CaseInsensitive);
  };
  if (installed(substitute->family)) {
    family = QString::fromUtf8(substitute->family);
  }
  for (const char* alternative : substitute->alternatives) {
    if (family.isEmpty() && installed(alternative)) {
      family = QString::fromUtf8(alternative);
    }
  }
  if (family.isEmpty()) {
    family = NearestJapaneseFamily(*substitute, japanese_);
  }
  if (family.isEmpty()) {
    // Nothing near: the font matcher does what it can with the name.
    family = QString::fromUtf8(substitute->family);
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

QFont QtFont(const TFont& font) {
  QFont qfont(FontFamilyFor(font.Name.get()));
  qfont.setPixelSize(show::PixelSizeFor(font.Size));
  const TFontStyles style = font.Style;
  qfont.setBold(style.Contains(fsBold));
  qfont.setItalic(style.Contains(fsItalic));
  qfont.setUnderline(style.Contains(fsUnderline));
  qfont.setStrikeOut(style.Contains(fsStrikeOut));
  return qfont;
}

QColor QtColor(TColor color) {
  return QtRgb(show::RgbOf(color));
}

QColor QtRgb(show::Rgb rgb) {
  return {static_cast<int>(show::RedOf(rgb)), static_cast<int>(show::GreenOf(rgb)),
          static_cast<int>(show::BlueOf(rgb))};
}

}  // namespace vcl::qt
