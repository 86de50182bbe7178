// Fonts and colours as the screen shows them.
#include <QApplication>
#include <QFontInfo>
#include <QPalette>
#include <sstream>

#include "game_fixture.h"
#include "vcl/qt/look.h"
#include "vcl/qt/widgets.h"

using namespace vcl;
using vcl::qt::FontFamilyFor;
using vcl::qt::QtColor;

class QtLook : public QtGame {};

// A form that is never loaded: its controls notify nobody.
class BareForm : public TForm {
 public:
  BareForm() : TForm(nullptr) {}
  std::string_view ClassName() const override { return "TBareForm"; }
};

TEST_F(QtLook, LayoutFontsMapToFamiliesThatAreInstalled) {
  const struct {
    const char* layoutName;
    const char* family;
  } cases[] = {
      {"Tahoma", "DejaVu Sans"},
      {"メイリオ", "Noto Sans CJK JP"},
      {"UD デジタル 教科書体 NP-B", "Klee One"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.layoutName);
    EXPECT_EQ(FontFamilyFor(c.layoutName), QString::fromUtf8(c.family));
    // A family that is not installed would silently fall back to another one.
    EXPECT_EQ(QFontInfo(QFont(QString::fromUtf8(c.family))).family(), QString::fromUtf8(c.family));
  }
  EXPECT_EQ(FontFamilyFor("Courier New"), QStringLiteral("Courier New"));
}

// A machine without the fonts the table names: one warning per font, with the package to
// install, and the installed Japanese family nearest in style instead of tofu.
TEST(FontChooser, WarnsOnceAndTakesTheNearestJapaneseFamilyWhenAFontIsMissing) {
  const QStringList installed{"DejaVu Sans", "IPAexMincho", "VL Gothic", "Noto Sans Mono CJK JP"};
  const QStringList japanese{"Noto Sans Mono CJK JP", "IPAexMincho", "VL Gothic"};
  std::ostringstream warnings;
  vcl::qt::FontChooser chooser(installed, japanese, warnings);
  EXPECT_EQ(chooser.FamilyFor("Tahoma"), QStringLiteral("DejaVu Sans"));
  EXPECT_EQ(chooser.FamilyFor("メイリオ"), QStringLiteral("VL Gothic"));
  EXPECT_EQ(chooser.FamilyFor("メイリオ"), QStringLiteral("VL Gothic"));
  EXPECT_EQ(chooser.FamilyFor("UD デジタル 教科書体 NP-B"), QStringLiteral("IPAexMincho"));
  EXPECT_EQ(chooser.FamilyFor("Courier New"), QStringLiteral("Courier New"));
  EXPECT_EQ(warnings.str(),
            "veltora: the font 'Noto Sans CJK JP' for 'メイリオ' is not installed (Debian "
            "package fonts-noto-cjk); using 'VL Gothic' instead\n"
            "veltora: the font 'Klee One' for 'UD デジタル 教科書体 NP-B' is not installed "
            "(Debian package fonts-klee); using 'IPAexMincho' instead\n");
}

TEST(FontChooser, SaysSoWhenNoInstalledFamilyCoversJapanese) {
  std::ostringstream warnings;
  vcl::qt::FontChooser chooser({"DejaVu Sans"}, {}, warnings);
  EXPECT_EQ(chooser.FamilyFor("メイリオ"), QStringLiteral("Noto Sans CJK JP"));
  EXPECT_EQ(warnings.str(),
            "veltora: the font 'Noto Sans CJK JP' for 'メイリオ' is not installed (Debian "
            "package fonts-noto-cjk); no installed font covers Japanese, so Japanese captions "
            "may not show\n");
}

// The pixel sizes themselves: tests/vcl/show_test.cpp.
TEST_F(QtLook, PointSizesBecomePixelsAt96PerInchWithTheStyles) {
  BareForm form;
  TLabel label(&form);
  label.Font.Name = "UD デジタル 教科書体 NP-B";
  label.Font.SetHeight(-19);
  label.Font.Style = TFontStyles{fsBold | fsItalic};
  const QFont font = qt::QtFont(label.Font);
  EXPECT_EQ(font.family(), QStringLiteral("Klee One"));
  EXPECT_EQ(font.pixelSize(), 19);
  EXPECT_TRUE(font.bold());
  EXPECT_TRUE(font.italic());
  EXPECT_FALSE(font.underline());
}

TEST_F(QtLook, ColoursKeepTheirChannelsAndSystemColoursFollowThePalette) {
  // Blue in the high byte, red in the low one: a swap shows on the asymmetric ones.
  EXPECT_EQ(QtColor(clSkyBlue), QColor(0xA6, 0xCA, 0xF0));
  EXPECT_EQ(QtColor(clMoneyGreen), QColor(0xC0, 0xDC, 0xC0));
  EXPECT_EQ(QtColor(clNavy), QColor(0x00, 0x00, 0x80));
  EXPECT_EQ(QtColor(clOlive), QColor(0x80, 0x80, 0x00));
  const QPalette palette = QApplication::palette();
  EXPECT_EQ(QtColor(clBtnFace), palette.color(QPalette::Button));
  EXPECT_EQ(QtColor(clWindowText), palette.color(QPalette::WindowText));
  EXPECT_EQ(QtColor(clHighlight), palette.color(QPalette::Highlight));
}

TEST_F(QtLook, APanelTakingItsParentsBackgroundShowsTheFirstOwnColourAbove) {
  BareForm form;
  form.Color = clNavy;
  TPanel outer(&form);
  TPanel middle(&form);
  TPanel inner(&form);
  form.InsertControl(outer);
  outer.InsertControl(middle);
  middle.InsertControl(inner);
  outer.Color = clGray;
  outer.ParentBackground = false;
  middle.Color = clRed;
  inner.Color = clLime;
  EXPECT_EQ(inner.ShownColor(), clGray);
  outer.ParentBackground = true;
  EXPECT_EQ(inner.ShownColor(), clNavy);
  inner.ParentBackground = false;
  EXPECT_EQ(inner.ShownColor(), clLime);
}
