// What the pace probe (bench/pace_probe.h) and the bare Qt anchors read the same way: the
// monotonic clock, and how many pixels one repaint of a window paints.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPaintEvent>
#include <QWidget>
#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string_view>

namespace pace {

// The monotonic clock in ns, as the probes and bench/pace.py read it.
inline std::int64_t MonotonicNanos() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

// One line of a log, its numbers put in by std::to_chars and the whole written in one go. The
// probe writes five lines an instant (a tick's each, and the repaint's) inside the measured
// game: with fprintf they cost 19 of its 713 perf samples over 30 s at pace, now 10 of 691
// (quiet cores, both builds in the same run).
class LogLine {
 public:
  LogLine& operator<<(std::string_view text) {
    const std::size_t taken = std::min(text.size(), text_.size() - size_);
    std::copy_n(text.data(), taken, text_.data() + size_);
    size_ += taken;
    return *this;
  }
  LogLine& operator<<(char c) { return *this << std::string_view(&c, 1); }
  LogLine& operator<<(std::int64_t number) {
    const auto [end, error] =
        std::to_chars(text_.data() + size_, text_.data() + text_.size(), number);
    if (error == std::errc()) {
      size_ = static_cast<std::size_t>(end - text_.data());
    }
    return *this;
  }
  // The line and its end written to `out` (through its buffer).
  void WriteTo(std::FILE* out) {
    *this << '\n';
    std::fwrite(text_.data(), 1, size_, out);
  }

 private:
  std::array<char, 256> text_{};  // longer lines are cut: none is
  std::size_t size_ = 0;
};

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
