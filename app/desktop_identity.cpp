#include "app/desktop_identity.h"

#include <QApplication>
#include <QDirIterator>
#include <QSize>
#include <QString>

#include "app/version.h"

namespace veltora {
namespace {

QString FromView(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

}  // namespace

QIcon GameIcon() {
  QIcon icon;
  // The PNGs that the build renders from app/icon/veltora.svg, one per size.
  QDirIterator pictures(QStringLiteral(":/veltora/icons"), {QStringLiteral("*.png")}, QDir::Files,
                        QDirIterator::Subdirectories);
  while (pictures.hasNext()) {
    // Its size told, QIcon reads a picture only when that size is asked for, not all of
    // them at start-up: the size is the name of the folder above "apps" ("48x48").
    const QString path = pictures.next();
    const QStringList folders = path.split(QLatin1Char('/'));
    const QStringList sides =
        folders.size() >= 3 ? folders[folders.size() - 3].split(QLatin1Char('x')) : QStringList();
    const int side = sides.isEmpty() ? 0 : sides.front().toInt();
    icon.addFile(path, sides.size() == 2 && side > 0 ? QSize(side, side) : QSize());
  }
  return icon;
}

void ApplyDesktopIdentity() {
  // The product name is also the message boxes' title. No display name: Qt would append it
  // to every window caption.
  QCoreApplication::setApplicationName(FromView(kProductName));
  QCoreApplication::setApplicationVersion(FromView(kVersion));
  QGuiApplication::setDesktopFileName(FromView(kApplicationId));
  QApplication::setWindowIcon(GameIcon());
}

}  // namespace veltora
