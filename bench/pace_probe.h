// What bench/pace.py reads of the game: every tick's due time, delivery and the end of the
// repaint it causes, the pixels each repaint painted, the end of each window's first frame, and
// where the buttons are. The probe sits between the component layer and the Qt backend, in
// the measuring build of the game only (veltora-paced); the shipped game has none of it.
#pragma once

#include <QObject>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/pace_log.h"
#include "vcl/backend.h"
#include "vcl/timer_queue.h"

class QWidget;

namespace vcl {
class TForm;
namespace qt {
class QtBackend;
}
}  // namespace vcl

namespace pace {

class PaceProbe : public QObject, public vcl::TickObserver {
 public:
  // The probe VELTORA_PACE_LOG asks for, or none. `clock` gives the queue's due times as
  // readings of the monotonic clock.
  static std::unique_ptr<PaceProbe> FromEnvironment(const vcl::LiveClock& clock);
  ~PaceProbe() override;
  PaceProbe(const PaceProbe&) = delete;
  PaceProbe& operator=(const PaceProbe&) = delete;

  // The form's window is shown, its controls built: their peers are watched from now on.
  void WindowShown(vcl::TForm& form, QWidget& window);
  // A property write reached a control `painter` paints, `shown` before the write: the
  // running tick, if any, now waits for a repaint.
  void WidgetChanged(QWidget& painter, bool shown, bool visibilityChanged);

  // A message box opens ("open") or is dismissed ("closed"): written out at once, for the
  // tool that steers the game waits for it. After "open", the end of the box's first frame
  // ("shown"): the stretch between is how long a tick due while the box opens can wait.
  void MessageBox(const char* what);

  void TickStarting(const vcl::TTimer& timer, vcl::Millis due) override;
  void TickFinished(const vcl::TTimer& timer) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Watches every event of the application from a box's opening to its first frame.
  class BoxFrameWatch : public QObject {
   public:
    explicit BoxFrameWatch(PaceProbe& probe) : probe_(probe) {}

   protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

   private:
    PaceProbe& probe_;
  };

  struct OpenTick {
    std::uint64_t id;
    const vcl::TTimer* timer;
    std::uint32_t interval;
    std::int64_t due, start, end;   // end 0: its handler still runs
    std::vector<QWidget*> windows;  // still to repaint
  };
  OpenTick& Open(std::uint64_t id);
  PaceProbe(std::FILE* out, const vcl::LiveClock& clock);
  void WatchControls(vcl::TForm& form);
  void Write(const OpenTick& tick, std::int64_t repainted);
  void RepaintEnded(QWidget* window, std::int64_t painted);
  void FlushNowAndThen(std::int64_t now, std::int64_t every);
  std::string_view NameOf(const QWidget& window) const;  // its form's, once shown

  std::FILE* out_;
  const vcl::LiveClock& clock_;
  std::vector<OpenTick> open_;
  // The ticks whose handlers run, innermost last: a handler that opens a message box runs
  // the box's loop, and ticks come inside it.
  std::vector<std::uint64_t> running_;
  std::uint64_t nextId_ = 0;
  bool forwarding_ = false;
  std::int64_t lastFlush_ = 0;
  PaintCount paints_;
  std::vector<std::pair<const QWidget*, std::string>> names_;
  BoxFrameWatch boxFrame_{*this};
};

// The Qt backend with the probe VELTORA_PACE_LOG asks for: every call passed on, the probe
// told of each window shown and of every tick.
class ProbedBackend final : public vcl::Backend {
 public:
  explicit ProbedBackend(vcl::qt::QtBackend& inner);
  ~ProbedBackend() override;
  ProbedBackend(const ProbedBackend&) = delete;
  ProbedBackend& operator=(const ProbedBackend&) = delete;

  vcl::Clock& TimerClock() override;
  vcl::TDateTime LocalNow() override;
  vcl::TDateTime StartClock() override;
  void FormCreated(vcl::TForm& form) override;
  void FormShown(vcl::TForm& form) override;
  void FormHidden(vcl::TForm& form) override;
  void FormRaised(vcl::TForm& form) override;
  void TimersChanged() override;
  void RunMessageLoop() override;
  void Quit() override;
  void RunMessageBox(const std::string& text) override;
  void ShowExceptionBox(const std::string& message) override;

 private:
  vcl::qt::QtBackend& inner_;
  std::unique_ptr<PaceProbe> probe_;
};

}  // namespace pace
