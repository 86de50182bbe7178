// The program as the desktop sees it: its id and icon at run time, and the options it
// answers without a display.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QGuiApplication>
#include <QIcon>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSize>
#include <QWidget>
#include <initializer_list>

#include "app/desktop_identity.h"
#include "app/version.h"
#include "forms/game2/game2.h"
#include "forms/kiroku/kiroku.h"
#include "forms/miti/miti.h"
#include "game_fixture.h"
#include "vcl/qt/qt_backend.h"

namespace {

QString FromView(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

using DesktopIdentity = QtGame;

TEST_F(DesktopIdentity, TheWindowsCarryTheIconRenderedForEverySize) {
  EXPECT_EQ(QGuiApplication::desktopFileName(), FromView(veltora::kApplicationId));
  EXPECT_EQ(QCoreApplication::applicationVersion(), QStringLiteral("1.0.0.0"));
  const QIcon icon = veltora::GameIcon();
  for (const int side : {16, 24, 32, 48, 64, 128, 256}) {
    SCOPED_TRACE(side);
    EXPECT_TRUE(icon.availableSizes().contains(QSize(side, side)));
    // The compiled-in picture is the one the build rendered and installs.
    const QImage rendered(QStringLiteral(ICON_DIR "/hicolor/%1x%1/apps/").arg(side) +
                          FromView(veltora::kApplicationId) + QStringLiteral(".png"));
    ASSERT_FALSE(rendered.isNull());
    // Compared premultiplied, as a pixmap holds it: the rounded corners are half transparent.
    const QImage shown = icon.pixmap(side, side).toImage();
    EXPECT_EQ(shown.size(), QSize(side, side));
    EXPECT_TRUE(shown.convertToFormat(QImage::Format_ARGB32_Premultiplied) ==
                rendered.convertToFormat(QImage::Format_ARGB32_Premultiplied));
  }
  // The star is yellow in the middle of its lane, the road grey beside it.
  const QImage big = icon.pixmap(256, 256).toImage();
  EXPECT_EQ(big.pixelColor(80, 172), QColor(0xFF, 0xFF, 0x00));
  EXPECT_EQ(big.pixelColor(100, 40), QColor(0x80, 0x80, 0x80));

  // Every window shows it, the owned ones as well as the title: given once the first window
  // is on screen.
  PlayGame([&icon] {
    ASSERT_TRUE(WaitUntil([] { return !QGuiApplication::windowIcon().isNull(); }));
    for (const vcl::TForm* form :
         std::initializer_list<const vcl::TForm*>{Form1, frmMain, frmkiroku}) {
      SCOPED_TRACE(form->Name);
      const QIcon shown = vcl::qt::WidgetOf(*form)->windowIcon();
      EXPECT_EQ(shown.pixmap(48, 48).toImage(), icon.pixmap(48, 48).toImage());
    }
  });
}

TEST(CommandLine, VersionAndHelpNeedNoDisplay) {
  struct Case {
    QString option;
    QByteArray start;
  };
  const Case cases[] = {
      {QStringLiteral("--version"), "VELTORA 1.0.0.0\n"},
      {QStringLiteral("--help"),
       "Usage: veltora [--best] [--board URL --name NAME] [--watch FILE [--speed N]]\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.option.toStdString());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
      environment.remove(QString::fromLatin1(name));
    }
    QProcess game;
    game.setProcessEnvironment(environment);
    // Unknown arguments around it are ignored, as ever.
    game.start(QStringLiteral(VELTORA_GAME_BINARY), {QStringLiteral("extra"), c.option});
    ASSERT_TRUE(game.waitForFinished(30000));
    EXPECT_EQ(game.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(game.exitCode(), 0);
    const QByteArray out = game.readAllStandardOutput();
    EXPECT_TRUE(out.startsWith(c.start)) << out.toStdString();
    EXPECT_TRUE(game.readAllStandardError().isEmpty());
  }
}

// An answer that cannot be written is said on standard error, as veltora-replay says it.
TEST(CommandLine, VersionAndHelpOntoAFullDiskSaySo) {
  for (const QString& option : {QStringLiteral("--version"), QStringLiteral("--help")}) {
    SCOPED_TRACE(option.toStdString());
    QProcess game;
    game.setStandardOutputFile(QStringLiteral("/dev/full"));
    game.start(QStringLiteral(VELTORA_GAME_BINARY), {option});
    ASSERT_TRUE(game.waitForFinished(30000));
    EXPECT_EQ(game.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(game.exitCode(), 1);
    EXPECT_EQ(game.readAllStandardError().toStdString(),
              "veltora: cannot write the output: No space left on device\n");
  }
}
