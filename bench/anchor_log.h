// What the bare Qt anchor programs tell the measuring tool, in the game's own log format
// (see bench/pace_probe.h): ticks with their repaints, what each repaint painted, the first
// frame, the window.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPaintEvent>
#include <QRegion>
#include <QWidget>
#include <QWindow>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace anchor {

inline std::int64_t MonotonicNanos() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

class Log : public QObject {
 public:
  explicit Log(QWidget& window) {
    if (const char* path = std::getenv("VELTORA_PACE_LOG"); path != nullptr && *path != '\0') {
      out_ = std::fopen(path, "w");
    }
    window.installEventFilter(this);
  }
  // Once the window is shown: where it is, and when its first frame is done.
  void Shown(QWidget& window) {
    if (out_ != nullptr) {
      std::fprintf(out_, "window anchor %llu\n", static_cast<unsigned long long>(window.winId()));
      std::fflush(out_);
      window.windowHandle()->installEventFilter(this);
    }
  }
  ~Log() override {
    if (out_ != nullptr) {
      std::fclose(out_);
    }
  }

  // A tick due at `due` (monotonic ns) started at `start` and wrote what the next repaint shows.
  void Tick(const char* name, int interval, std::int64_t due, std::int64_t start) {
    tick_ = {name, interval, due, start, MonotonicNanos(), true};
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (out_ == nullptr) {
      return false;
    }
    if (event->type() == QEvent::Paint && repainting_ != nullptr) {
      // As the game's probe counts them: every widget's paint, and the window's area changed.
      auto* widget = watched->isWidgetType() ? static_cast<QWidget*>(watched) : nullptr;
      const bool again = event == lastPaint_ && watched == lastPainted_;
      lastPaint_ = event;
      lastPainted_ = watched;
      if (widget != nullptr && widget->window() == repainting_ && !again) {
        const QRegion& region = static_cast<QPaintEvent*>(event)->region();
        painted_ += Area(region);
        changed_ += region.translated(widget->mapTo(repainting_, QPoint(0, 0)));
      }
      return false;
    }
    if (event->type() == QEvent::UpdateRequest && !forwarding_) {
      forwarding_ = true;
      repainting_ = static_cast<QWidget*>(watched);
      painted_ = 0;
      changed_ = QRegion();
      lastPaint_ = nullptr;
      QCoreApplication::instance()->installEventFilter(this);
      watched->event(event);
      QCoreApplication::instance()->removeEventFilter(this);
      repainting_ = nullptr;
      forwarding_ = false;
      std::fprintf(out_, "paint anchor %lld %lld\n", static_cast<long long>(Area(changed_)),
                   static_cast<long long>(painted_));
      if (tick_.open) {
        tick_.open = false;
        std::fprintf(out_, "tick %s %d %lld %lld %lld %lld\n", tick_.name, tick_.interval,
                     static_cast<long long>(tick_.due), static_cast<long long>(tick_.start),
                     static_cast<long long>(tick_.end), static_cast<long long>(MonotonicNanos()));
        if (++written_ % 8 == 0) {
          std::fflush(out_);
        }
      }
      return true;
    }
    if (event->type() == QEvent::Expose && !forwarding_) {
      auto* handle = static_cast<QWindow*>(watched);
      forwarding_ = true;
      static_cast<QObject*>(handle)->event(event);
      forwarding_ = false;
      if (handle->isExposed()) {
        handle->removeEventFilter(this);
        std::fprintf(out_, "frame anchor %lld\n", static_cast<long long>(MonotonicNanos()));
        std::fflush(out_);
      }
      return true;
    }
    return false;
  }

 private:
  struct Tick_ {
    const char* name = "";
    int interval = 0;
    std::int64_t due = 0, start = 0, end = 0;
    bool open = false;
  };
  static long long Area(const QRegion& region) {
    long long area = 0;
    for (const QRect& rect : region) {
      area += static_cast<long long>(rect.width()) * rect.height();
    }
    return area;
  }

  std::FILE* out_ = nullptr;
  Tick_ tick_;
  QWidget* repainting_ = nullptr;
  long long painted_ = 0;
  QRegion changed_;
  const QEvent* lastPaint_ = nullptr;
  const QObject* lastPainted_ = nullptr;
  bool forwarding_ = false;
  long written_ = 0;
};

}  // namespace anchor
