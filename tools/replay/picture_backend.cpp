#include "tools/replay/picture_backend.h"

#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QEvent>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <utility>
#include <vector>

#include "vcl/application.h"
#include "vcl/qt/look.h"
#include "vcl/qt/qt_backend.h"
#include "vcl/qt/widgets.h"

namespace veltora::replay {
namespace {

// The window system may activate a window on its own; on screen the front end then brings
// its form to the front. Here only the script moves windows, so that notice is dropped.
class NoActivation : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    const QEvent::Type type = event->type();
    return (type == QEvent::ActivationChange || type == QEvent::Close) &&
           dynamic_cast<vcl::qt::FormWindow*>(watched) != nullptr;
  }
};

// The offscreen platform says of each raise and size hint that it cannot do it; that is no
// news for pictures. Every other message goes on as before.
QtMessageHandler otherMessages = nullptr;

void QuietOffscreenMessages(QtMsgType type, const QMessageLogContext& context,
                            const QString& message) {
  if (type != QtFatalMsg && message.startsWith(QLatin1String("This plugin does not support"))) {
    return;
  }
  if (otherMessages != nullptr) {
    otherMessages(type, context, message);
  } else {
    std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
  }
}

// Qt wants a private runtime folder and says so on standard error when there is none; the
// offscreen platform keeps nothing there. Without one, a fresh folder stands in while the
// pictures are made, so that standard error is as without them.
class RuntimeFolder {
 public:
  RuntimeFolder() {
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
      return;
    }
    std::string pattern =
        (std::filesystem::temp_directory_path() / "veltora-replay-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) {
      path_ = pattern;
      qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(path_));
    }
  }
  ~RuntimeFolder() {
    if (!path_.empty()) {
      std::error_code ignored;
      std::filesystem::remove_all(path_, ignored);
    }
  }
  RuntimeFolder(const RuntimeFolder&) = delete;
  RuntimeFolder& operator=(const RuntimeFolder&) = delete;

 private:
  std::string path_;
};

// The offscreen platform at one pixel per pixel, whatever the environment asks for.
std::unique_ptr<vcl::qt::QtBackend> OpenOffscreen(int& argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  for (const char* scaling : {"QT_SCALE_FACTOR", "QT_SCREEN_SCALE_FACTORS",
                              "QT_ENABLE_HIGHDPI_SCALING", "QT_USE_PHYSICAL_DPI"}) {
    qunsetenv(scaling);
  }
  auto view = std::make_unique<vcl::qt::QtBackend>(argc, argv);
  otherMessages = qInstallMessageHandler(QuietOffscreenMessages);
  // As the game names itself: the boxes' title.
  QCoreApplication::setApplicationName(QStringLiteral("VELTORA"));
  return view;
}

// In Qt's PNG writer a quality of 80 is zlib's compression level 1.
constexpr int kPngQuality = 80;

class QtPictureBackend final : public PictureBackend {
 public:
  QtPictureBackend(vcl::TDateTime start, std::string dir, std::ostream& err)
      : PictureBackend(start), dir_(std::move(dir)), err_(err), view_(OpenOffscreen(argc_, argv_)) {
    QCoreApplication::instance()->installEventFilter(&noActivation_);
  }

  ~QtPictureBackend() override {
    if (QCoreApplication* app = QCoreApplication::instance()) {
      app->removeEventFilter(&noActivation_);
    }
    qInstallMessageHandler(otherMessages);
  }

  // The window side follows the windows as the front end does on screen; the widgets it
  // gives the components hear of each property change themselves.
  void FormCreated(vcl::TForm& form) override { view_->FormCreated(form); }
  void FormShown(vcl::TForm& form) override { view_->FormShown(form); }
  void FormHidden(vcl::TForm& form) override { view_->FormHidden(form); }
  void FormRaised(vcl::TForm& form) override { view_->FormRaised(form); }

  void RunMessageLoop() override {
    HeadlessBackend::RunMessageLoop();
    // The forms go soon after the loop: their widgets go first.
    view_->DestroyWindows();
  }

  void RunMessageBox(const std::string& text) override {
    // Built as the front end builds its box, but shown without a loop of its own: the
    // script goes on inside the handler until its `ok`.
    QMessageBox box(QMessageBox::Information, QGuiApplication::applicationDisplayName(),
                    vcl::qt::ToQString(text), QMessageBox::Ok, vcl::qt::BoxOwner());
    box.setTextFormat(Qt::PlainText);
    box.show();
    boxes_.push_back(&box);
    struct Closed {
      std::vector<QMessageBox*>& boxes;
      ~Closed() { boxes.pop_back(); }
    } closed{boxes_};
    HeadlessBackend::RunMessageBox(text);
  }

  void TakePictures() override {
    ++dumps_;
    // Every repaint asked for so far lands in the windows' backing stores first: the
    // picture is what the screen shows, not a fresh paint of the whole window.
    for (int round = 0; round < 2; ++round) {
      QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    QCoreApplication::sendPostedEvents();
    for (const auto& form : vcl::Application->Forms()) {
      if (form->Visible) {
        Save(vcl::qt::WidgetOf(*form), form->Name);
      }
    }
    if (!boxes_.empty()) {
      Save(boxes_.back(), "box");
    }
  }

  bool AllSaved() const override { return allSaved_; }

 private:
  // The window's client area as its backing store holds it. A window that looks as at the
  // dump before gets the same file without encoding it again.
  void Save(QWidget* window, const std::string& name) {
    const std::string path = PicturePath(dir_, dumps_, name);
    if (window == nullptr) {
      Fail(path, "the window has no widget");
      return;
    }
    QScreen* screen = window->screen();
    const QPixmap shot = screen != nullptr ? screen->grabWindow(window->winId()) : QPixmap();
    if (shot.isNull() || shot.size() != window->size()) {
      Fail(path, "the window could not be read back");
      return;
    }
    Encoded& last = lastSaved_[name];
    QImage image = shot.toImage();
    if (last.png.isEmpty() || image != last.image) {
      QBuffer buffer(&last.png);
      buffer.open(QIODevice::WriteOnly);
      QImageWriter writer(&buffer, "png");
      // zlib's fastest level: half the time of its default, for files a fifth bigger.
      writer.setQuality(kPngQuality);
      if (!writer.write(image)) {
        last = {};
        Fail(path, writer.errorString().toStdString());
        return;
      }
      last.image = std::move(image);
    }
    QFile file(QString::fromStdString(path));
    if (!file.open(QIODevice::WriteOnly) || file.write(last.png) != last.png.size() ||
        !file.flush()) {
      Fail(path, file.errorString().toStdString());
    }
  }

  void Fail(const std::string& path, const std::string& reason) {
    err_ << "veltora-replay: cannot write " << path << ": " << reason << '\n';
    allSaved_ = false;
  }

  std::string dir_;
  std::ostream& err_;
  RuntimeFolder runtimeFolder_;  // outlives the application
  // Qt keeps a reference to the argument count for the application's life.
  int argc_ = 1;
  char name_[16] = "veltora-replay";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<vcl::qt::QtBackend> view_;
  NoActivation noActivation_;
  std::vector<QMessageBox*> boxes_;  // the open ones, innermost last
  struct Encoded {
    QImage image;
    QByteArray png;
  };
  std::map<std::string, Encoded> lastSaved_;  // by window
  int dumps_ = 0;
  bool allSaved_ = true;
};

}  // namespace

std::unique_ptr<PictureBackend> MakeQtPictureBackend(vcl::TDateTime start, const std::string& dir,
                                                     std::ostream& err) {
  return std::make_unique<QtPictureBackend>(start, dir, err);
}

}  // namespace veltora::replay
