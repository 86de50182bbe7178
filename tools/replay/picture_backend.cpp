#include "tools/replay/picture_backend.h"

#include <fcntl.h>
#include <unistd.h>

#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QMessageBox>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <utility>
#include <vector>

#include "tools/replay/qt_view_backend.h"
#include "tools/replay/script.h"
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

// A path that a signal's handler removes; one too long to keep is left alone.
class PathToRemove {
 public:
  void Remember(const std::string& path) {
    held_ = 0;
    if (path.size() < sizeof path_) {
      std::memcpy(path_, path.c_str(), path.size() + 1);
      std::atomic_signal_fence(std::memory_order_seq_cst);  // the path whole before it counts
      held_ = 1;
    }
  }
  void Forget() { held_ = 0; }
  // Async-signal-safe.
  void RemoveFile() const {
    if (held_ != 0) {
      ::unlink(path_);
    }
  }
  void RemoveFolder() const {
    if (held_ != 0) {
      ::rmdir(path_);
    }
  }

 private:
  char path_[4096] = {};
  volatile std::sig_atomic_t held_ = 0;
};

// The run's, while it lasts: the tool makes one picture backend.
PathToRemove runtimeFolderToRemove;
PathToRemove pictureToRemove;

// What a run leaves behind while it makes pictures: the stand-in runtime folder and the
// picture being written. A signal that would end the tool (SIGTERM, SIGINT, SIGHUP, SIGPIPE)
// first removes both, then ends it as the signal does, so that its exit status stays the
// signal's. A signal the tool was started with ignored stays ignored.
class LeftBehind {
 public:
  LeftBehind() {
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
      struct sigaction action {};
      action.sa_handler = CleanUpAndRaise;
      sigemptyset(&action.sa_mask);
      sigaction(kSignals[i], nullptr, &saved_[i]);
      if (saved_[i].sa_handler != SIG_IGN) {
        sigaction(kSignals[i], &action, nullptr);
      }
    }
  }
  ~LeftBehind() {
    for (std::size_t i = 0; i < std::size(kSignals); ++i) {
      sigaction(kSignals[i], &saved_[i], nullptr);
    }
    runtimeFolderToRemove.Forget();
    pictureToRemove.Forget();
  }
  LeftBehind(const LeftBehind&) = delete;
  LeftBehind& operator=(const LeftBehind&) = delete;

 private:
  static constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP, SIGPIPE};

  static void CleanUpAndRaise(int signal) {
    pictureToRemove.RemoveFile();
    runtimeFolderToRemove.RemoveFolder();
    std::signal(signal, SIG_DFL);
    std::raise(signal);
  }

  struct sigaction saved_[std::size(kSignals)]{};
};

// Qt wants a private runtime folder and says so on standard error when there is none; the
// offscreen platform keeps nothing there. Without one, a fresh folder stands in while the
// pictures are made, so that standard error is as without them: in the temporary folder, or
// in /tmp when TMPDIR names none; when neither will do, the run goes on without it.
class RuntimeFolder {
 public:
  RuntimeFolder() {
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
      return;
    }
    std::error_code error;
    std::filesystem::path temp = std::filesystem::temp_directory_path(error);
    if (error || temp.empty()) {
      temp = "/tmp";
    }
    std::string pattern = (temp / "veltora-replay-XXXXXX").string();
    if (::mkdtemp(pattern.data()) != nullptr) {
      path_ = pattern;
      runtimeFolderToRemove.Remember(path_);
      qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(path_));
    }
  }
  ~RuntimeFolder() {
    if (!path_.empty()) {
      runtimeFolderToRemove.Forget();
      std::error_code ignored;
      std::filesystem::remove_all(path_, ignored);
    }
  }
  RuntimeFolder(const RuntimeFolder&) = delete;
  RuntimeFolder& operator=(const RuntimeFolder&) = delete;

 private:
  std::string path_;
};

// Writes `bytes` to `path` whole or not at all: into a hidden file beside it, renamed to the
// path once written. False with the system's reason when it cannot.
bool WriteWhole(const std::string& path, const QByteArray& bytes, std::string& reason) {
  const std::filesystem::path final(path);
  const std::string partial =
      (final.parent_path() / ("." + final.filename().string() + ".partial")).string();
  pictureToRemove.Remember(partial);
  const int fd =
      ::open(partial.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0666);
  bool written = fd >= 0;
  for (qsizetype done = 0; written && done < bytes.size();) {
    const ssize_t got =
        ::write(fd, bytes.constData() + done, static_cast<std::size_t>(bytes.size() - done));
    if (got < 0 && errno == EINTR) {
      continue;
    }
    written = got > 0;
    done += got > 0 ? got : 0;
  }
  if (!written) {
    reason = std::strerror(errno);
  }
  if (fd >= 0 && ::close(fd) != 0 && written) {
    reason = std::strerror(errno);
    written = false;
  }
  if (written && ::rename(partial.c_str(), path.c_str()) != 0) {
    reason = std::strerror(errno);
    written = false;
  }
  if (!written && fd >= 0) {
    ::unlink(partial.c_str());
  }
  pictureToRemove.Forget();
  return written;
}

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

// What the offscreen application needs before it opens and after it closes.
struct OffscreenGround {
  LeftBehind leftBehind;        // outlives what it cleans up after
  RuntimeFolder runtimeFolder;  // outlives the application
  // Qt keeps a reference to the argument count for the application's life.
  int argc = 1;
  char programName[16] = "veltora-replay";
  char* argv[2] = {programName, nullptr};
};

// The ground comes first and goes last: it is the first base.
class QtPictureBackend final : private OffscreenGround, public QtViewBackend {
 public:
  QtPictureBackend(vcl::TDateTime start, std::string dir, std::ostream& err)
      : QtViewBackend(start, OpenOffscreen(argc, argv), std::make_unique<NoActivation>()),
        dir_(std::move(dir)),
        err_(err) {}

  ~QtPictureBackend() override { qInstallMessageHandler(otherMessages); }
  QtPictureBackend(const QtPictureBackend&) = delete;
  QtPictureBackend& operator=(const QtPictureBackend&) = delete;

  void RunMessageBox(const std::string& text) override {
    // Built as the front end builds its box, but shown without a loop of its own: the
    // script goes on inside the handler until its `ok`.
    QMessageBox box(QMessageBox::Information, QGuiApplication::applicationDisplayName(),
                    vcl::qt::ToQString(text), QMessageBox::Ok, vcl::qt::BoxOwner());
    box.setTextFormat(Qt::PlainText);
    vcl::qt::ShapeBox(box);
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
    if (std::string reason; !WriteWhole(path, last.png, reason)) {
      Fail(path, reason);
    }
  }

  void Fail(const std::string& path, const std::string& reason) {
    err_ << "veltora-replay: cannot write " << Escaped(path) << ": " << reason << '\n';
    allSaved_ = false;
  }

  std::string dir_;
  std::ostream& err_;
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
