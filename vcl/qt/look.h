// How the component layer's fonts and colours look on screen: the layouts name Windows fonts,
// the desktop has others; system colours come from the palette at paint time.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <string>
#include <string_view>

#include "vcl/color.h"
#include "vcl/font.h"

namespace vcl::qt {

// The component layer's UTF-8 text.
QString ToQString(const std::string& text);

// The installed family that stands in for a font the layouts name; other names pass through.
QString FontFamilyFor(std::string_view layoutName);

// Point sizes are at 96 pixels per inch, whatever the desktop's DPI.
int PixelSizeFor(int points);

QFont QtFont(const TFont& font);

// 0x00BBGGRR, or a system colour resolved from the application palette.
QColor QtColor(TColor color);

}  // namespace vcl::qt
