#include "app/desktop_identity.h"

#include <QApplication>
#include <QDirIterator>
#include <QEvent>
#include <QIconEngine>
#include <QPainter>
#include <QPixmap>
#include <QSize>
#include <QString>
#include <vector>

#include "app/version.h"

namespace veltora {
namespace {

QString FromView(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The icon's pictures, read when one of them is first needed: QIcon::addFile decodes each file
// at once (Qt 6.4), some milliseconds of every start before the title could show, and on a
// platform that shows no icons they are never needed.
class PicturesOnDemand final : public QIconEngine {
 public:
  void Add(const QString& path, QSize size) { files_.push_back({path, size}); }

  QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return Loaded().pixmap(size, mode, state);
  }
  void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override {
    Loaded().paint(painter, rect, Qt::AlignCenter, mode, state);
  }
  QSize actualSize(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
    return Loaded().actualSize(size, mode, state);
  }
  QList<QSize> availableSizes(QIcon::Mode /*mode*/, QIcon::State /*state*/) override {
    QList<QSize> sizes;
    for (const File& file : files_) {
      if (!file.size.isEmpty()) {
        sizes.push_back(file.size);
      }
    }
    return sizes;
  }
  QIconEngine* clone() const override { return new PicturesOnDemand(*this); }

 private:
  struct File {
    QString path;
    QSize size;
  };
  const QIcon& Loaded() {
    if (icon_.isNull()) {
      for (const File& file : files_) {
        icon_.addFile(file.path);
      }
    }
    return icon_;
  }

  std::vector<File> files_;
  QIcon icon_;
};

// Gives the application its icon just after the first window has been exposed (and so
// painted), then goes.
class IconAfterFirstFrame final : public QObject {
 public:
  using QObject::QObject;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Expose && watched->isWindowType() && !done_) {
      done_ = true;
      QMetaObject::invokeMethod(
          this,
          [this] {
            QApplication::setWindowIcon(GameIcon());
            qApp->removeEventFilter(this);
            deleteLater();
          },
          Qt::QueuedConnection);
    }
    return false;
  }

 private:
  bool done_ = false;
};

}  // namespace

QIcon GameIcon() {
  auto* engine = new PicturesOnDemand;
  // The PNGs that the build renders from app/icon/veltora.svg, one per size, each in a folder
  // named for its size ("48x48/apps/...").
  QDirIterator pictures(QStringLiteral(":/veltora/icons"), {QStringLiteral("*.png")}, QDir::Files,
                        QDirIterator::Subdirectories);
  while (pictures.hasNext()) {
    const QString path = pictures.next();
    const QStringList folders = path.split(QLatin1Char('/'));
    const QStringList sides =
        folders.size() >= 3 ? folders[folders.size() - 3].split(QLatin1Char('x')) : QStringList();
    const int side = sides.size() == 2 ? sides.front().toInt() : 0;
    engine->Add(path, QSize(side, side));
  }
  return QIcon(engine);
}

void ApplyDesktopIdentity() {
  // The product name is also the message boxes' title. No display name: Qt would append it
  // to every window caption.
  QCoreApplication::setApplicationName(FromView(kProductName));
  QCoreApplication::setApplicationVersion(FromView(kVersion));
  QGuiApplication::setDesktopFileName(FromView(kApplicationId));
  // The icon once the first window is on screen: its pictures decoded and handed to the
  // window system (some 350 KB for X) would otherwise come before the title's first frame.
  qApp->installEventFilter(new IconAfterFirstFrame(qApp));
}

}  // namespace veltora
