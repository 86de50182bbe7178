#include "vcl/qt/look.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <algorithm>
#include <cmath>
#include <iostream>
#include <utility>

#include "vcl/controls.h"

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

namespace {

// What a control shows in its font; edits and lists are filled in later, if ever.
std::string ShownText(const TComponent& component) {
  if (const auto* panel = dynamic_cast<const TPanel*>(&component)) {
    return panel->Caption;
  }
  if (const auto* label = dynamic_cast<const TLabel*>(&component)) {
    return label->Caption;
  }
  if (const auto* button = dynamic_cast<const TButton*>(&component)) {
    return button->Caption;
  }
  return {};
}

}  // namespace

std::vector<QFont> WarmFonts(const std::vector<std::unique_ptr<TForm>>& forms, int dpi) {
  // The texts by font, fonts that show none left out (a face loaded for nothing is memory);
  // labels also get the digits, which distances and dates put there at run time.
  std::vector<std::pair<QFont, QString>> texts;
  for (const auto& form : forms) {
    for (const auto& component : form->Components()) {
      const auto* control = dynamic_cast<const TControl*>(component.get());
      QString shown = control != nullptr ? ToQString(ShownText(*control)) : QString();
      if (dynamic_cast<const TLabel*>(control) != nullptr) {
        shown += QStringLiteral("0123456789/:-. ");
      }
      if (shown.isEmpty()) {
        continue;
      }
      const QFont font = QtFont(control->Font);
      auto found = std::find_if(texts.begin(), texts.end(),
                                [&font](const auto& entry) { return entry.first == font; });
      if (found == texts.end()) {
        texts.emplace_back(font, shown);
      } else if (!found->second.contains(shown)) {
        found->second += shown;
      }
    }
  }
  std::vector<QFont> fonts;
  const int dotsPerMeter = static_cast<int>(std::lround(dpi / 0.0254));
  for (const auto& [font, text] : texts) {
    const QRect box = QFontMetrics(font).boundingRect(text);
    QImage picture(std::max(1, box.width()), std::max(1, box.height()),
                   QImage::Format_ARGB32_Premultiplied);
    picture.setDotsPerMeterX(dotsPerMeter);
    picture.setDotsPerMeterY(dotsPerMeter);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setFont(font);
    painter.drawText(-box.left(), -box.top(), text);
    fonts.push_back(font);
  }
  return fonts;
}

QColor QtColor(TColor color) {
  return QtRgb(show::RgbOf(color));
}

QColor QtRgb(show::Rgb rgb) {
  return {static_cast<int>(show::RedOf(rgb)), static_cast<int>(show::GreenOf(rgb)),
          static_cast<int>(show::BlueOf(rgb))};
}

}  // namespace vcl::qt
