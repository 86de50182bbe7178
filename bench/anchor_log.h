// What the bare Qt anchor programs tell the measuring tool, in the game's own log format
// (see bench/pace_probe.h): ticks with their repaints, what each repaint painted, the first
// frame, the window.
#pragma once

#include <QEvent>
#include <QObject>
#include <QWidget>
#include <QWindow>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "bench/pace_log.h"

namespace anchor {

using pace::MonotonicNanos;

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
    if (event->type() == QEvent::UpdateRequest && !forwarding_) {
      forwarding_ = true;
      const std::int64_t painted = paints_.Deliver(*static_cast<QWidget*>(watched), event);
      forwarding_ = false;
      (pace::LogLine() << "paint anchor " << painted).WriteTo(out_);
      if (tick_.open) {
        tick_.open = false;
        (pace::LogLine() << "tick " << tick_.name << ' ' << std::int64_t{tick_.interval} << ' '
                         << tick_.due << ' ' << tick_.start << ' ' << tick_.end << ' '
                         << MonotonicNanos())
            .WriteTo(out_);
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
  std::FILE* out_ = nullptr;
  Tick_ tick_;
  pace::PaintCount paints_;
  bool forwarding_ = false;
  long written_ = 0;
};

}  // namespace anchor
