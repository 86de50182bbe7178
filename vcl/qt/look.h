// How the component layer's fonts and colours look on screen: the layouts name Windows fonts,
// the desktop has others; system colours come from the palette at paint time.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QStringList>
#include <iosfwd>
#include <map>
#include <string>
#include <string_view>

#include "vcl/color.h"
#include "vcl/font.h"
#include "vcl/show/look.h"

namespace vcl::qt {

// The component layer's UTF-8 text.
QString ToQString(const std::string& text);

// Picks the installed family that stands in for a font the layouts name, the first of its
// Debian stand-ins that is installed, or else the installed family nearest in style that
// covers Japanese; other names pass through. When no installed family covers Japanese, it
// says so once, as it is made, naming the Debian packages to install.
class FontChooser {
 public:
  FontChooser(QStringList installed, QStringList japanese, std::ostream& warnings);
  QString FamilyFor(std::string_view layoutName);

 private:
  QStringList installed_;
  QStringList japanese_;  // the installed families that cover Japanese
  std::map<std::string, QString, std::less<>> chosen_;  // stand-ins, by layout font
};

// FontChooser on the installed fonts, warning on standard error.
QString FontFamilyFor(std::string_view layoutName);

// The font as shown: its stand-in family, its pixel size (show::PixelSizeFor), its styles.
QFont QtFont(const TFont& font);

// 0x00BBGGRR, or a system colour from the game's one palette (show::RgbOf), which is that of
// the style's own palette (tests/qt/look_test.cpp holds them together).
QColor QtColor(TColor color);
QColor QtRgb(show::Rgb rgb);

}  // namespace vcl::qt
