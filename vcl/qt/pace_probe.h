// What the measuring tool in bench/ reads: every tick's due time, delivery and the end of the
// repaint it causes, the end of each window's first frame, and where the buttons are. Made
// only when VELTORA_PACE_LOG names a file; the game never makes one otherwise.
#pragma once

#include <QObject>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "vcl/qt/widget_classes.h"
#include "vcl/timer_queue.h"

class QWidget;

namespace vcl {
class TControl;
class TForm;
}  // namespace vcl

namespace vcl::qt {

class PaceProbe : public QObject, public TickObserver {
 public:
  // The probe VELTORA_PACE_LOG asks for, or none. `dueToNanos` turns the queue's due times
  // into readings of the monotonic clock.
  static std::unique_ptr<PaceProbe> FromEnvironment(std::function<std::int64_t(Millis)> dueToNanos);
  ~PaceProbe() override;

  // The control's peer, wrapped so that the probe sees every change notice it passes on.
  std::unique_ptr<WidgetPeerBase> Watch(const TControl& control,
                                        std::unique_ptr<WidgetPeerBase> peer);
  void WindowCreated(const TForm& form, QWidget& window);
  void WindowShown(const TForm& form, QWidget& window);
  // A property write reached a control `painter` paints, `shown` before the write: the
  // running tick, if any, now waits for a repaint.
  void WidgetChanged(QWidget& painter, bool shown, bool visibilityChanged);

  void TickStarting(const TTimer& timer, Millis due) override;
  void TickFinished(const TTimer& timer) override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  struct OpenTick {
    const TTimer* timer;
    std::uint32_t interval;
    std::int64_t due, start, end;
    std::vector<QWidget*> windows;  // still to repaint
  };
  PaceProbe(std::FILE* out, std::function<std::int64_t(Millis)> dueToNanos);
  void Write(const OpenTick& tick, std::int64_t repainted);
  void RepaintEnded(QWidget* window);
  void FlushNowAndThen(std::int64_t now, std::int64_t every);

  std::FILE* out_;
  std::function<std::int64_t(Millis)> dueToNanos_;
  std::vector<OpenTick> open_;
  std::ptrdiff_t running_ = -1;  // the tick whose handler runs, in open_
  bool forwarding_ = false;
  std::int64_t lastFlush_ = 0;
};

// The monotonic clock in ns, as the probe and the measuring tool read it.
std::int64_t MonotonicNanos();

}  // namespace vcl::qt
