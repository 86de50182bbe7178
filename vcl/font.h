// The font of a control. The layouts store the character height in pixels (Font.Height,
// negative), the game reads and writes the point size (Font.Size); at 96 pixels per inch
// size = |height| * 72 / 96, rounded.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "vcl/color.h"
#include "vcl/property.h"

namespace vcl {

enum TFontStyle : std::uint8_t { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

struct TFontStyles {
  std::uint8_t bits = 0;
  bool Contains(TFontStyle style) const { return (bits & style) != 0; }
  friend bool operator==(TFontStyles, TFontStyles) = default;
};

enum TFontCharset : int { ANSI_CHARSET = 0, DEFAULT_CHARSET = 1, SHIFTJIS_CHARSET = 128 };
std::span<const std::pair<std::string_view, TFontCharset>> Identifiers(TFontCharset);

int FontSizeFromHeight(int height);
int FontHeightFromSize(int size);

class TFont : public PropertyOwner {
 public:
  explicit TFont(PropertyOwner& control) : control_(control) {}
  TFont(const TFont&) = delete;
  TFont& operator=(const TFont&) = delete;
  ~TFont() = default;

  Property<std::string> Name{*this, "Tahoma"};
  Property<int> Size{*this, 8};
  Property<TColor> Color{*this, clWindowText};
  Property<TFontStyles> Style{*this};
  Property<TFontCharset> Charset{*this, DEFAULT_CHARSET};

  int Height() const { return height_; }
  void SetHeight(int height);
  void Assign(const TFont& other);

 private:
  void PropertyChanged(const PropertyBase& changed) override;

  PropertyOwner& control_;
  int height_ = -11;
  bool settingHeight_ = false;
};

}  // namespace vcl
