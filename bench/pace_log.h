// What the pace probe (bench/pace_probe.h) and the bare Qt anchors read the same way: the
// monotonic clock, and how many pixels one repaint of a window paints.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPaintEvent>
#include <QWidget>
#include <cstdint>
#include <ctime>

namespace pace {

// The monotonic clock in ns, as the probes and bench/pace.py read it.
inline std::int64_t MonotonicNanos() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

// Delivers a window's update request, inside which Qt paints and flushes, and counts the
// pixels its widgets paint meanwhile: every widget's paint, so a pixel painted by a panel and
// again by a label on it counts twice (the game's drawn controls and the anchor's opaque
// squares paint each pixel once). Summed rectangle by rectangle, with nothing allocated: the
// count must cost next to nothing beside the paint it counts.
class PaintCount final : public QObject {
 public:
  std::int64_t Deliver(QWidget& window, QEvent* updateRequest) {
    window_ = &window;
    painted_ = 0;
    QCoreApplication::instance()->installEventFilter(this);
    static_cast<QObject&>(window).event(updateRequest);
    QCoreApplication::instance()->removeEventFilter(this);
    window_ = nullptr;
    return painted_;
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* widget = event->type() == QEvent::Paint ? qobject_cast<QWidget*>(watched) : nullptr;
    const auto* paint = widget != nullptr ? dynamic_cast<const QPaintEvent*>(event) : nullptr;
    if (paint != nullptr && widget->window() == window_) {
      for (const QRect& rect : paint->region()) {
        painted_ += std::int64_t{rect.width()} * rect.height();
      }
    }
    return false;
  }

 private:
  QWidget* window_ = nullptr;
  std::int64_t painted_ = 0;
};

}  // namespace pace
