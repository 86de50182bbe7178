// The game's entry point: the Qt front end first, then the application object, then the
// start-up every backend shares.
#include <QApplication>
#include <QFont>
#include <QIcon>
#include <QPainter>
#include <QPixmap>

#include "app/startup.h"
#include "vcl/application.h"
#include "vcl/qt/qt_backend.h"

namespace {

// A yellow star on black, painted here so no image file has to travel with the program.
QIcon GameIcon() {
  QIcon icon;
  for (const int side : {16, 32, 48, 64, 128}) {
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::black);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font(QStringLiteral("Noto Sans CJK JP"));
    font.setBold(true);
    font.setPixelSize(side * 7 / 8);
    painter.setFont(font);
    painter.setPen(QColor(0xFF, 0xFF, 0x00));
    painter.drawText(pixmap.rect(), Qt::AlignCenter, QStringLiteral("★"));
    painter.end();
    icon.addPixmap(pixmap);
  }
  return icon;
}

}  // namespace

int main(int argc, char** argv) {
  vcl::qt::QtBackend backend(argc, argv);
  // The product name is also the message boxes' title. No display name: Qt would append it
  // to every window caption.
  QCoreApplication::setApplicationName(QStringLiteral("VELTORA"));
  QCoreApplication::setApplicationVersion(QStringLiteral("1.0.0.0"));
  QGuiApplication::setDesktopFileName(QStringLiteral("veltora"));
  QApplication::setWindowIcon(GameIcon());
  vcl::TApplication application(backend);
  return veltora::RunGame();
}
