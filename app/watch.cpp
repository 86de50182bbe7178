#include "app/watch.h"

#include <QEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QMessageBox>
#include <QTimer>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <sstream>
#include <vector>

#include "app/game_store.h"
#include "app/startup.h"
#include "tools/replay/pictures.h"
#include "tools/replay/qt_view_backend.h"
#include "tools/replay/tool.h"
#include "vcl/application.h"
#include "vcl/qt/look.h"
#include "vcl/qt/qt_backend.h"
#include "vcl/qt/widgets.h"

namespace veltora {
namespace {

// The replay's virtual clock, held back at each move until real time has caught up with it:
// a tick due at 500 ms fires half a second (at speed 1) after the start.
class PacedClock final : public vcl::Clock {
 public:
  PacedClock(vcl::Clock& virtualTime, double speed) : time_(virtualTime), speed_(speed) {}

  vcl::Millis Now() const override { return time_.Now(); }
  void AdvanceTo(vcl::Millis due) override {
    if (due > time_.Now()) {
      PaceTo(due);
    }
    time_.AdvanceTo(due);
  }

 private:
  void PaceTo(vcl::Millis due) const {
    using std::chrono::steady_clock;
    const auto realDue =
        origin_ + std::chrono::duration_cast<steady_clock::duration>(
                      std::chrono::duration<double, std::milli>(static_cast<double>(due) / speed_));
    for (;;) {
      const auto left = std::chrono::ceil<std::chrono::milliseconds>(realDue - steady_clock::now());
      if (left.count() <= 0) {
        break;
      }
      // The windows repaint meanwhile.
      QEventLoop loop;
      QTimer::singleShot(static_cast<int>(std::min<long long>(left.count(), 1000)),
                         Qt::PreciseTimer, &loop, &QEventLoop::quit);
      loop.exec();
    }
  }

  vcl::Clock& time_;
  double speed_;
  std::chrono::steady_clock::time_point origin_ = std::chrono::steady_clock::now();
};

// The player's hands off the watched game: no click, key or wheel reaches its windows, and a
// window made active by the desktop does not change the game's window order. Closing a
// window ends the watcher.
class NoPlayerInput : public QObject {
 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease:
      case QEvent::MouseButtonDblClick:
      case QEvent::KeyPress:
      case QEvent::KeyRelease:
      case QEvent::Wheel:
      case QEvent::ShortcutOverride:
      case QEvent::ContextMenu:
      case QEvent::TouchBegin:
      case QEvent::TouchUpdate:
      case QEvent::TouchEnd:
        return true;
      case QEvent::ActivationChange:
        return dynamic_cast<vcl::qt::FormWindow*>(watched) != nullptr;
      case QEvent::Close:
        if (dynamic_cast<vcl::qt::FormWindow*>(watched) != nullptr) {
          // Nothing of the watcher is kept: it may end here and now.
          std::_Exit(0);
        }
        return false;
      default:
        return false;
    }
  }
};

class WatchBackend final : public replay::QtViewBackend {
 public:
  WatchBackend(vcl::TDateTime start, int& argc, char** argv, double speed)
      : QtViewBackend(start, std::make_unique<vcl::qt::QtBackend>(argc, argv),
                      std::make_unique<NoPlayerInput>()),
        paced_(HeadlessBackend::TimerClock(), speed) {}

  vcl::Clock& TimerClock() override { return paced_; }

  void RunMessageBox(const std::string& text) override {
    // Shown as the game shows it, without a loop of its own: the recording's `ok` closes it.
    QMessageBox box(
        QMessageBox::Information,
        QGuiApplication::applicationDisplayName() + vcl::qt::ToQString(std::string(kWatchingMark)),
        vcl::qt::ToQString(text), QMessageBox::Ok, vcl::qt::BoxOwner());
    box.setTextFormat(Qt::PlainText);
    box.show();
    HeadlessBackend::RunMessageBox(text);
  }

  void TakePictures() override {}
  bool AllSaved() const override { return true; }

 private:
  void ScriptEnded() override {
    if (!QuitRequested()) {
      // The recording ends without its close: its last instant stays until a window is
      // closed.
      QEventLoop loop;
      loop.exec();
    }
  }

  PacedClock paced_;
};

}  // namespace

int WatchRecordedGame(int& argc, char** argv, const std::string& file, double speed,
                      std::ostream& err) {
  std::ifstream in(file, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) {
    err << "veltora: cannot read " << TerminalSafe(file) << '\n';
    return 1;
  }
  // The recording as the store reads it: up to its last whole line, or nothing.
  const GameReading reading = ReadGame(text, [](std::string_view) { return FoundRuns{}; });
  if (!reading.problem.empty() || text.find('\n') == std::string::npos) {
    err << "veltora: cannot watch " << TerminalSafe(file) << ": "
        << (reading.problem.empty() ? "not a recorded game" : reading.problem) << '\n';
    return 1;
  }
  text.erase(text.rfind('\n') + 1);

  std::istringstream script(text);
  std::ostringstream dumps;  // a recording has none
  // The drawing backend comes in by the door --pictures opens; it draws no pictures, so its
  // folder is only checked, never written.
  const std::string args[] = {"--pictures", std::filesystem::temp_directory_path().string(), "-"};
  return replay::RunTool(
      args, script, dumps, err,
      [] {
        return RunGameWith([] {
          for (const auto& form : vcl::Application->Forms()) {
            form->Caption = form->Caption.get() + std::string(kWatchingMark);
          }
        });
      },
      [&argc, argv, speed](vcl::TDateTime start, const std::string& /*dir*/,
                           std::ostream& /*err*/) -> std::unique_ptr<replay::PictureBackend> {
        return std::make_unique<WatchBackend>(start, argc, argv, speed);
      });
}

}  // namespace veltora
