#include "app/desktop_identity.h"

#include <QApplication>
#include <QDirIterator>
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
    icon.addFile(pictures.next());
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
