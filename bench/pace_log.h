// What the pace probe (bench/pace_probe.h) and the bare Qt anchors read the same way: the
// monotonic clock, and what one repaint of a window paints.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPaintEvent>
#include <QRegion>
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

// Delivers a window's update request, inside which Qt paints and flushes, and counts what its
// widgets paint meanwhile: every widget's paint (a pixel painted by a panel and again by a
// label on it counts twice), and the window's changed area, each pixel once.
class PaintCount final : public QObject {
 public:
  struct Pixels {
    std::int64_t changed = 0;
    std::int64_t painted = 0;
  };

  Pixels Deliver(QWidget& window, QEvent* updateRequest) {
    window_ = &window;
    painted_ = 0;
    changed_ = QRegion();
    QCoreApplication::instance()->installEventFilter(this);
    static_cast<QObject&>(window).event(updateRequest);
    QCoreApplication::instance()->removeEventFilter(this);
    window_ = nullptr;
    return {Area(changed_), painted_};
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* widget = event->type() == QEvent::Paint ? qobject_cast<QWidget*>(watched) : nullptr;
    const auto* paint = widget != nullptr ? dynamic_cast<const QPaintEvent*>(event) : nullptr;
    if (paint != nullptr && widget->window() == window_) {
      painted_ += Area(paint->region());
      changed_ += paint->region().translated(widget->mapTo(window_, QPoint(0, 0)));
    }
    return false;
  }

 private:
  static std::int64_t Area(const QRegion& region) {
    std::int64_t area = 0;
    for (const QRect& rect : region) {
      area += std::int64_t{rect.width()} * rect.height();
    }
    return area;
  }

  QWidget* window_ = nullptr;
  std::int64_t painted_ = 0;
  QRegion changed_;
};

}  // namespace pace
