// Fonts and colours as the screen shows them.
#include <QApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QFontInfo>
#include <QPalette>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QtTest/QTest>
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

// Whichever of the Japanese fonts the package accepts is installed, the game takes it without
// a word; with none of them, the installed Japanese family nearest in style.
TEST(FontChooser, TakesTheFirstInstalledStandInOrTheNearestJapaneseFamilySilently) {
  const struct {
    const char* what;
    QStringList japanese;  // installed, and all that is installed besides DejaVu Sans
    const char* meiryo;    // what stands in for "メイリオ"
    const char* textbook;  // ... and for the textbook font
  } cases[] = {
      {"fonts-ipafont-gothic", {"IPAGothic", "IPAPGothic"}, "IPAPGothic", "IPAGothic"},
      {"fonts-ipaexfont-gothic", {"IPAexGothic"}, "IPAexGothic", "IPAexGothic"},
      {"fonts-vlgothic", {"VL Gothic", "VL PGothic"}, "VL PGothic", "VL Gothic"},
      {"fonts-takao-gothic", {"TakaoGothic", "TakaoPGothic"}, "TakaoPGothic", "TakaoGothic"},
      {"fonts-noto-cjk and fonts-klee",
       {"Klee One", "Noto Sans CJK JP", "Noto Sans Mono CJK JP"},
       "Noto Sans CJK JP",
       "Klee One"},
      {"fonts-klee alone", {"Klee One"}, "Klee One", "Klee One"},
      {"others: the nearest in style, never a monospaced one",
       {"Noto Sans Mono CJK JP", "IPAexMincho", "VL Gothic"},
       "VL Gothic",
       "IPAexMincho"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    QStringList installed = c.japanese;
    installed.append(QStringLiteral("DejaVu Sans"));
    std::ostringstream warnings;
    vcl::qt::FontChooser chooser(installed, c.japanese, warnings);
    EXPECT_EQ(chooser.FamilyFor("メイリオ"), QString::fromUtf8(c.meiryo));
    EXPECT_EQ(chooser.FamilyFor("UD デジタル 教科書体 NP-B"), QString::fromUtf8(c.textbook));
    EXPECT_EQ(chooser.FamilyFor("Tahoma"), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(chooser.FamilyFor("Courier New"), QStringLiteral("Courier New"));
    EXPECT_EQ(warnings.str(), "");
  }
}

TEST(FontChooser, SaysOnceWhenNoInstalledFamilyCoversJapanese) {
  std::ostringstream warnings;
  vcl::qt::FontChooser chooser({"DejaVu Sans"}, {}, warnings);
  for (int round = 0; round < 2; ++round) {
    EXPECT_EQ(chooser.FamilyFor("メイリオ"), QStringLiteral("Noto Sans CJK JP"));
    EXPECT_EQ(chooser.FamilyFor("UD デジタル 教科書体 NP-B"), QStringLiteral("Klee One"));
    EXPECT_EQ(chooser.FamilyFor("Tahoma"), QStringLiteral("DejaVu Sans"));
  }
  EXPECT_EQ(warnings.str(),
            "veltora: no installed font covers Japanese, so Japanese captions may not show; "
            "install fonts-ipafont-gothic or fonts-noto-cjk\n");
}

// The real game on a machine whose only fonts are DejaVu's: the one line, as it starts.
TEST(FontChooser, TheGameSaysSoAtStartUpWhenNoJapaneseFontIsInstalled) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QFile config(dir.filePath(QStringLiteral("fonts.conf")));
  ASSERT_TRUE(config.open(QIODevice::WriteOnly));
  config.write(
      "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n"
      "<fontconfig><dir>/usr/share/fonts/truetype/dejavu</dir><cachedir>" +
      dir.filePath(QStringLiteral("cache")).toUtf8() + "</cachedir></fontconfig>\n");
  config.close();
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert(QStringLiteral("FONTCONFIG_FILE"), config.fileName());
  environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), dir.path());
  // The game it plays is kept, and its settings read, here: not in the home folder.
  environment.insert(QStringLiteral("XDG_DATA_HOME"), dir.path());
  environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.path());
  QProcess game;
  game.setProcessEnvironment(environment);
  game.start(QStringLiteral(VELTORA_GAME_BINARY), {});
  ASSERT_TRUE(game.waitForStarted(10000));
  QByteArray errors;
  const QDeadlineTimer limit(20000);
  while (!errors.contains('\n') && !limit.hasExpired() && game.state() == QProcess::Running) {
    game.waitForReadyRead(100);
    errors += game.readAllStandardError();
  }
  // The title window is up and painted; nothing more is said after the first paint.
  QTest::qWait(500);
  game.terminate();
  ASSERT_TRUE(game.waitForFinished(10000));
  errors += game.readAllStandardError();
  const QByteArray said =
      "veltora: no installed font covers Japanese, so Japanese captions may not show; "
      "install fonts-ipafont-gothic or fonts-noto-cjk";
  int times = 0;
  for (const QByteArray& line : errors.trimmed().split('\n')) {
    if (line == said) {
      ++times;
    } else {
      // The offscreen platform's own note; on a display, nothing else.
      EXPECT_EQ(line, "This plugin does not support raise()");
    }
  }
  EXPECT_EQ(times, 1) << errors.toStdString();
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
