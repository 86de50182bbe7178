/*
 * Logs when timer ticks were due, ran and had their changes repainted, as text lines in a file.
 * While a tick's handler runs, property writes passing through wrapped peers add the windows they
 * affect to its record in open_. A tick that affected none is written when its handler ends; the
 * others wait until the event filter has seen their windows repaint, or are given up. Nothing here
 * locks, so ticks, writes and events must share one thread.
 */
#include "vcl/qt/pace_probe.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "vcl/controls.h"
#include "vcl/form.h"
#include "vcl/qt/qt_backend.h"
#include "vcl/qt/widgets.h"
#include "vcl/timer.h"

namespace vcl::qt {
namespace {
// A tick whose repaint has not come by then caused none that can be seen.
constexpr std::int64_t kRepaintGiveUpNanos = 1'000'000'000;
// Both limits count from the same last flush, so while repaints keep flushing, a finishing tick
// finds less than a second gone and leaves the writing to them.
constexpr std::int64_t kFlushEveryNanos = 250'000'000;
constexpr std::int64_t kFlushWithoutRepaintsNanos = 1'000'000'000;
// Passes everything on to the widget's own peer, telling the probe of each change first.
class WatchedPeer final : public WidgetPeerBase {
 public:
  WatchedPeer(PaceProbe& probe, const TControl& control, std::unique_ptr<WidgetPeerBase> inner)
      : probe_(probe), control_(control), inner_(std::move(inner)) {}
  QWidget* Widget() const override { return inner_->Widget(); }
  QWidget* PaintedBy() const override { return inner_->PaintedBy(); }
  QRect Place() const override { return inner_->Place(); }
  bool Shown() const override { return inner_->Shown(); }
  void Sync(const PropertyBase& changed) override {
    // Asked before the inner peer syncs, since a write to Visible may change the answer.
    if (QWidget* painter = inner_->PaintedBy()) {
      probe_.WidgetChanged(*painter, inner_->Shown(), changed.Is(control_.Visible));
    }
    inner_->Sync(changed);
  }
  void ContainerColorChanged() override { inner_->ContainerColorChanged(); }
  void Detach() override { inner_->Detach(); }

 private:
  PaceProbe& probe_;
  const TControl& control_;
  std::unique_ptr<WidgetPeerBase> inner_;
};

}  // namespace

std::int64_t MonotonicNanos() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return std::int64_t{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
}

std::unique_ptr<PaceProbe> PaceProbe::FromEnvironment(
    std::function<std::int64_t(Millis)> dueToNanos) {
  const char* path = std::getenv("VELTORA_PACE_LOG");
  if (path == nullptr || *path == '\0') {
    return nullptr;
  }
  // Mode "w" empties an earlier log. A file that cannot be opened costs only the log: the caller
  // gets null, as when none was asked for.
  std::FILE* out = std::fopen(path, "w");
  if (out == nullptr) {
    std::perror(path);
    return nullptr;
  }
  return std::unique_ptr<PaceProbe>(new PaceProbe(out, std::move(dueToNanos)));
}

PaceProbe::PaceProbe(std::FILE* out, std::function<std::int64_t(Millis)> dueToNanos)
    : out_(out), dueToNanos_(std::move(dueToNanos)) {
  // Room for a second of lines: they are written out when the probe flushes, never in a tick.
  std::setvbuf(out_, nullptr, _IOFBF, 1 << 16);
  open_.reserve(64);
}

PaceProbe::~PaceProbe() {
  // Closing writes out what is still buffered; ticks still waiting for a repaint get no line.
  std::fclose(out_);
}

std::unique_ptr<WidgetPeerBase> PaceProbe::Watch(const TControl& control,
                                                 std::unique_ptr<WidgetPeerBase> peer) {
  return std::make_unique<WatchedPeer>(*this, control, std::move(peer));
}

void PaceProbe::WindowCreated(const TForm& form, QWidget& window) {
  window.setObjectName(QString::fromStdString(form.Name));
  window.installEventFilter(this);
  for (const auto& component : form.Components()) {
    const auto* button = dynamic_cast<const TButton*>(component.get());
    const QWidget* widget = button != nullptr ? WidgetOf(*button) : nullptr;
    if (widget != nullptr) {
      // Relative to the window, whatever the nesting: a button at (10, 20) in a panel at (100, 50)
      // is logged at 110 70.
      const QPoint at = widget->mapTo(&window, QPoint(0, 0));
      std::fprintf(out_, "button %s.%s %d %d %d %d\n", form.Name.c_str(), button->Name.c_str(),
                   at.x(), at.y(), widget->width(), widget->height());
    }
  }
  std::fflush(out_);
}

void PaceProbe::WindowShown(const TForm& form, QWidget& window) {
  std::fprintf(out_, "window %s %llu\n", form.Name.c_str(),
               static_cast<unsigned long long>(window.winId()));
  if (QWindow* handle = window.windowHandle(); handle != nullptr && !handle->isExposed()) {
    handle->setObjectName(QString::fromStdString(form.Name));
    handle->installEventFilter(this);
  }
  std::fflush(out_);
}

void PaceProbe::WidgetChanged(QWidget& painter, bool shown, bool visibilityChanged) {
  if (running_ < 0) {
    return;
  }
  QWidget* window = painter.window();
  // Writes that nothing on screen shows cause no repaint.
  if (!window->isVisible() || (!shown && !visibilityChanged)) {
    return;
  }
  // Each window is kept once, since one repaint shows all its changes.
  std::vector<QWidget*>& windows = open_[static_cast<std::size_t>(running_)].windows;
  if (std::find(windows.begin(), windows.end(), window) == windows.end()) {
    windows.push_back(window);
  }
}

void PaceProbe::TickStarting(const TTimer& timer, Millis due) {
  // The interval is copied because the handler may set another before the line is written. The
  // start is read last, so converting the due time does not count as handler time.
  open_.push_back({&timer, timer.Interval, dueToNanos_(due), MonotonicNanos(), 0, {}});
  running_ = static_cast<std::ptrdiff_t>(open_.size()) - 1;
}

void PaceProbe::TickFinished(const TTimer& /*timer*/) {
  const std::int64_t now = MonotonicNanos();
  if (running_ >= 0) {
    OpenTick& tick = open_[static_cast<std::size_t>(running_)];
    tick.end = now;
    if (tick.windows.empty()) {
      Write(tick, 0);
      open_.erase(open_.begin() + running_);
    }
  }
  running_ = -1;
  // Written out after repaints, away from the ticks; here only when none come.
  FlushNowAndThen(now, kFlushWithoutRepaintsNanos);
}

void PaceProbe::FlushNowAndThen(std::int64_t now, std::int64_t every) {
  if (now - lastFlush_ > every) {
    lastFlush_ = now;
    std::fflush(out_);
  }
}

// `repainted` is when the last awaited repaint ended, 0 when there was none to wait for, or -1
// when the tick was given up.
void PaceProbe::Write(const OpenTick& tick, std::int64_t repainted) {
  const TForm* form = tick.timer->OwnerForm();
  std::fprintf(out_, "tick %s.%s %u %lld %lld %lld %lld\n",
               form != nullptr ? form->Name.c_str() : "", tick.timer->Name.c_str(), tick.interval,
               static_cast<long long>(tick.due), static_cast<long long>(tick.start),
               static_cast<long long>(tick.end), static_cast<long long>(repainted));
}

void PaceProbe::RepaintEnded(QWidget* window) {
  const std::int64_t now = MonotonicNanos();
  // One repaint can settle several ticks, and a tick with two windows waits for the later one.
  // Giving up is checked only here: a tick that ended at 5.0 s and still waits when another window
  // repaints at 6.2 s is written with -1.
  std::erase_if(open_, [&](OpenTick& tick) {
    std::erase(tick.windows, window);
    if (tick.windows.empty()) {
      Write(tick, now);
      return true;
    }
    if (now - tick.end > kRepaintGiveUpNanos) {
      Write(tick, -1);
      return true;
    }
    return false;
  });
  FlushNowAndThen(now, kFlushEveryNanos);
}

bool PaceProbe::eventFilter(QObject* watched, QEvent* event) {
  // Watched are each form's window and, until its first expose, the window's handle.
  QWidget* const window =
      event->type() == QEvent::UpdateRequest ? qobject_cast<QWidget*>(watched) : nullptr;
  // Not while a handler runs, as in a nested event loop: RepaintEnded erases from open_, and
  // running_ could then index the wrong tick.
  if (window != nullptr && !forwarding_ && running_ < 0) {
    // Painting and flushing happen inside this event: deliver it now to see it end.
    forwarding_ = true;
    watched->event(event);
    forwarding_ = false;
    RepaintEnded(window);
    return true;
  }
  QWindow* const handle =
      event->type() == QEvent::Expose ? qobject_cast<QWindow*>(watched) : nullptr;
  if (handle != nullptr && !forwarding_) {
    // The window system's first expose paints the whole first frame, within the event.
    forwarding_ = true;
    // QWindow makes event() protected, QObject public; the direct call does not pass through this
    // filter again.
    static_cast<QObject*>(handle)->event(event);
    forwarding_ = false;
    // An expose event also comes when a window stops being exposed, so the watch goes on until it
    // really is.
    if (handle->isExposed()) {
      handle->removeEventFilter(this);
      std::fprintf(out_, "frame %s %lld\n", handle->objectName().toUtf8().constData(),
                   static_cast<long long>(MonotonicNanos()));
      std::fflush(out_);
    }
    return true;
  }
  return false;
}

}  // namespace vcl::qt
