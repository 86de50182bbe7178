/*
 * Times timer ticks and the painting they cause, and logs both as text lines. TickStarting opens a
 * tick, and property writes seen by WatchedPeer add the windows it must wait for. TickFinished
 * writes it at once if there are none, otherwise RepaintEnded does once the last has repainted.
 * open_ holds the ticks not yet written, running_ the ids of those whose handlers have not
 * returned. Event filters deliver paint events themselves, to read the clock as painting ends.
 * ProbedBackend drives this from the backend's calls, or merely forwards without a probe.
 */
#include "bench/pace_probe.h"

#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QWidget>
#include <QWindow>
#include <algorithm>
#include <cstdlib>
#include <ctime>

#include "vcl/application.h"
#include "vcl/controls.h"
#include "vcl/form.h"
#include "vcl/qt/qt_backend.h"
#include "vcl/qt/widget_classes.h"
#include "vcl/timer.h"

namespace pace {
namespace {
using vcl::qt::WidgetPeerBase;

// A tick whose repaint has not come by then caused none that can be seen.
constexpr std::int64_t kRepaintGiveUpNanos = 1'000'000'000;
// Repaints get the shorter interval: with one every 500 ms each of them flushes, and TickFinished,
// which needs more than a second since the last flush, leaves the file alone.
constexpr std::int64_t kFlushEveryNanos = 250'000'000;
constexpr std::int64_t kFlushWithoutRepaintsNanos = 1'000'000'000;

// Passes everything on to the control's own peer, telling the probe of each change first.
class WatchedPeer final : public WidgetPeerBase {
 public:
  WatchedPeer(PaceProbe& probe, const vcl::TControl& control, std::unique_ptr<WidgetPeerBase> inner)
      : probe_(probe), control_(control), inner_(std::move(inner)) {}
  QWidget* Widget() const override { return inner_->Widget(); }
  QWidget* PaintedBy() const override { return inner_->PaintedBy(); }
  QRect Place() const override { return inner_->Place(); }
  bool Shown() const override { return inner_->Shown(); }
  // The Visible flag is passed along because showing a hidden control starts from Shown() false
  // and still repaints, while recolouring it does not. Without a painter there is no repaint to
  // wait for.
  void Sync(const vcl::PropertyBase& changed) override {
    if (QWidget* painter = inner_->PaintedBy()) {
      probe_.WidgetChanged(*painter, inner_->Shown(), changed.Is(control_.Visible));
    }
    inner_->Sync(changed);
  }
  void ContainerColorChanged() override { inner_->ContainerColorChanged(); }
  void Detach() override { inner_->Detach(); }

 private:
  PaceProbe& probe_;
  const vcl::TControl& control_;
  std::unique_ptr<WidgetPeerBase> inner_;
};

}  // namespace

// Null when the variable is unset or empty, or the file cannot be opened; the game then runs
// unprobed. An existing log is overwritten.
std::unique_ptr<PaceProbe> PaceProbe::FromEnvironment(const vcl::LiveClock& clock) {
  const char* path = std::getenv("VELTORA_PACE_LOG");
  if (path == nullptr || *path == '\0') {
    return nullptr;
  }
  std::FILE* out = std::fopen(path, "w");
  if (out == nullptr) {
    std::perror(path);
    return nullptr;
  }
  return std::unique_ptr<PaceProbe>(new PaceProbe(out, clock));
}

PaceProbe::PaceProbe(std::FILE* out, const vcl::LiveClock& clock) : out_(out), clock_(clock) {
  // Room for a second of lines: they are written out when the probe flushes, never in a tick.
  std::setvbuf(out_, nullptr, _IOFBF, 1 << 16);
  open_.reserve(64);
}

PaceProbe::~PaceProbe() {
  std::fclose(out_);
}

void PaceProbe::WatchControls(vcl::TForm& form) {
  for (const auto& component : form.Components()) {
    auto* control = dynamic_cast<vcl::TControl*>(component.get());
    // A WatchedPeer is a WidgetPeerBase too, so it needs its own test: a form shown twice would
    // otherwise get two layers. The other cast is checked before the peer is taken, as one failing
    // after release() would leak it.
    if (control == nullptr || dynamic_cast<WatchedPeer*>(control->Peer()) != nullptr ||
        dynamic_cast<WidgetPeerBase*>(control->Peer()) == nullptr) {
      continue;
    }
    std::unique_ptr<vcl::ComponentPeer> taken = control->TakePeer();
    std::unique_ptr<WidgetPeerBase> inner(dynamic_cast<WidgetPeerBase*>(taken.release()));
    control->SetPeer(std::make_unique<WatchedPeer>(*this, *control, std::move(inner)));
  }
}

void PaceProbe::WindowShown(vcl::TForm& form, QWidget& window) {
  // The object name doubles as the mark of a first show, so filters are installed and button lines
  // written once, however often the form is shown.
  if (window.objectName().isEmpty()) {
    // First shown: its buttons are where they stay, and its first frame is still to come.
    window.setObjectName(QString::fromStdString(form.Name));
    names_.emplace_back(&window, form.Name);
    window.installEventFilter(this);
    for (const auto& component : form.Components()) {
      const auto* button = dynamic_cast<const vcl::TButton*>(component.get());
      const QWidget* widget = button != nullptr ? vcl::qt::WidgetOf(*button) : nullptr;
      if (widget != nullptr) {
        const QPoint at = widget->mapTo(&window, QPoint(0, 0));
        std::fprintf(out_, "button %s.%s %d %d %d %d\n", form.Name.c_str(), button->Name.c_str(),
                     at.x(), at.y(), widget->width(), widget->height());
      }
    }
    // A handle already exposed has had its first expose; watching it would log some later one as
    // the first frame.
    if (QWindow* handle = window.windowHandle(); handle != nullptr && !handle->isExposed()) {
      handle->setObjectName(QString::fromStdString(form.Name));
      handle->installEventFilter(this);
    }
  }
  WatchControls(form);
  std::fprintf(out_, "window %s %llu\n", form.Name.c_str(),
               static_cast<unsigned long long>(window.winId()));
  std::fflush(out_);
}

void PaceProbe::WidgetChanged(QWidget& painter, bool shown, bool visibilityChanged) {
  if (running_.empty()) {
    return;
  }
  QWidget* window = painter.window();
  // Writes that nothing on screen shows cause no repaint.
  if (!window->isVisible() || (!shown && !visibilityChanged)) {
    return;
  }
  // Writes go to the innermost handler, so a tick inside a message box's loop takes its own and
  // the outer tick does not. 26 writes in one window leave one entry.
  std::vector<QWidget*>& windows = Open(running_.back()).windows;
  if (std::find(windows.begin(), windows.end(), window) == windows.end()) {
    windows.push_back(window);
  }
}

// Compares addresses only. The view points into names_ and may dangle once another window is
// added, so use it at once; it is empty for an unknown window.
std::string_view PaceProbe::NameOf(const QWidget& window) const {
  for (const auto& [named, name] : names_) {
    if (named == &window) {
      return name;
    }
  }
  return {};
}

void PaceProbe::MessageBox(const char* what) {
  std::fprintf(out_, "box %s %lld\n", what, static_cast<long long>(MonotonicNanos()));
  std::fflush(out_);
  if (std::string_view(what) == "open") {
    // The box has no window yet, hence a filter on the whole application. "closed" takes it off
    // again in case no first frame came; removing an absent filter does nothing.
    QApplication::instance()->installEventFilter(&boxFrame_);
  } else {
    QApplication::instance()->removeEventFilter(&boxFrame_);
  }
}

bool PaceProbe::BoxFrameWatch::eventFilter(QObject* watched, QEvent* event) {
  auto* const handle = event->type() == QEvent::Expose ? qobject_cast<QWindow*>(watched) : nullptr;
  if (handle == nullptr) {
    return false;
  }
  const QWidgetList windows = QApplication::topLevelWidgets();
  const bool isBox = std::any_of(windows.begin(), windows.end(), [handle](const QWidget* window) {
    return qobject_cast<const QMessageBox*>(window) != nullptr && window->windowHandle() == handle;
  });
  if (!isBox) {
    return false;
  }
  // The first expose paints the box's whole first frame, within the event.
  QApplication::instance()->removeEventFilter(this);
  // Called through QObject, where event() is public. This direct call passes no event filter, and
  // returning true below keeps Qt from delivering the event again.
  static_cast<QObject*>(handle)->event(event);
  // An expose event can also say that the window is not visible; that is no frame, so the wait
  // goes on.
  if (handle->isExposed()) {
    std::fprintf(probe_.out_, "box shown %lld\n", static_cast<long long>(MonotonicNanos()));
    std::fflush(probe_.out_);
  } else {
    QApplication::instance()->installEventFilter(this);
  }
  return true;
}

// The id must be in open_. Ticks are found by id because nested ones add and erase entries, which
// can move the rest; the reference holds only until open_ next changes.
PaceProbe::OpenTick& PaceProbe::Open(std::uint64_t id) {
  return *std::find_if(open_.begin(), open_.end(),
                       [id](const OpenTick& tick) { return tick.id == id; });
}

void PaceProbe::TickStarting(const vcl::TTimer& timer, vcl::Millis due) {
  // The due time is converted to the monotonic clock, so that it compares directly with the start,
  // end and repaint times.
  open_.push_back(
      {nextId_, &timer, timer.Interval, clock_.MonotonicNanosAt(due), MonotonicNanos(), 0, {}});
  // Incremented only after both lists have the id, which is what ties them together.
  running_.push_back(nextId_++);
}

void PaceProbe::TickFinished(const vcl::TTimer& /*timer*/) {
  // Read first, so that the probe's own bookkeeping is not counted as handler time.
  const std::int64_t now = MonotonicNanos();
  if (!running_.empty()) {
    OpenTick& tick = Open(running_.back());
    running_.pop_back();
    tick.end = now;
    if (tick.windows.empty()) {
      Write(tick, 0);
      // The id is copied into the lambda because erase_if shifts elements under the reference
      // `tick`.
      std::erase_if(open_, [id = tick.id](const OpenTick& done) { return done.id == id; });
    }
  }
  // Written out after repaints, away from the ticks; here only when none come.
  FlushNowAndThen(now, kFlushWithoutRepaintsNanos);
}

// Flushes made elsewhere leave lastFlush_ as it is, so the spacing counts from this method's own.
void PaceProbe::FlushNowAndThen(std::int64_t now, std::int64_t every) {
  if (now - lastFlush_ > every) {
    lastFlush_ = now;
    std::fflush(out_);
  }
}

// `repainted` is a time, 0 if no repaint was awaited, or -1 if one was given up. The timer's names
// are read here, so it must still exist when a tick waits past its handler.
void PaceProbe::Write(const OpenTick& tick, std::int64_t repainted) {
  const vcl::TForm* form = tick.timer->OwnerForm();
  (LogLine() << "tick " << (form != nullptr ? std::string_view(form->Name) : std::string_view())
             << '.' << std::string_view(tick.timer->Name) << ' ' << std::int64_t{tick.interval}
             << ' ' << tick.due << ' ' << tick.start << ' ' << tick.end << ' ' << repainted)
      .WriteTo(out_);
}

// One repaint can finish several ticks, all with the same time. Say a tick ended at 2.0 s awaiting
// windows A and B: A's repaint at 2.1 s leaves B, and another of A at 3.2 s, 1.2 s after the end,
// writes it with -1. Had B come at 3.2 s instead, its time would be logged, as the empty list is
// tested first. Giving up happens only when some repaint ends.
void PaceProbe::RepaintEnded(QWidget* window, std::int64_t painted) {
  const std::int64_t now = MonotonicNanos();
  (LogLine() << "paint " << NameOf(*window) << ' ' << painted).WriteTo(out_);
  std::erase_if(open_, [&](OpenTick& tick) {
    if (tick.end == 0) {
      return false;  // a handler still running: this repaint came in its message box's loop
    }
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
  // While forwarding_ is set, events reaching this filter pass through untouched, so a delivery
  // cannot start another inside itself.
  if (window != nullptr && !forwarding_) {
    // Painting and flushing happen inside this event: deliver it now to see it end.
    forwarding_ = true;
    const std::int64_t painted = paints_.Deliver(*window, event);
    forwarding_ = false;
    RepaintEnded(window, painted);
    return true;
  }
  QWindow* const handle =
      event->type() == QEvent::Expose ? qobject_cast<QWindow*>(watched) : nullptr;
  if (handle != nullptr && !forwarding_) {
    // The window system's first expose paints the whole first frame, within the event.
    forwarding_ = true;
    static_cast<QObject*>(handle)->event(event);
    forwarding_ = false;
    // The filter stays on until the handle is really exposed, then goes, so that later exposes log
    // no second frame.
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

// The reference cast throws std::bad_cast if the backend's clock is not a LiveClock, even when no
// log is asked for.
ProbedBackend::ProbedBackend(vcl::qt::QtBackend& inner)
    : inner_(inner),
      probe_(PaceProbe::FromEnvironment(dynamic_cast<vcl::LiveClock&>(inner.TimerClock()))) {}

// The timers hold a plain pointer to the probe, so it is cleared before probe_ is destroyed.
ProbedBackend::~ProbedBackend() {
  if (probe_ && vcl::Application != nullptr) {
    vcl::Application->Timers().SetTickObserver(nullptr);
  }
}

vcl::Clock& ProbedBackend::TimerClock() {
  return inner_.TimerClock();
}
vcl::TDateTime ProbedBackend::LocalNow() {
  return inner_.LocalNow();
}
vcl::TDateTime ProbedBackend::StartClock() {
  return inner_.StartClock();
}
// The application is constructed with this backend, so its timers cannot be reached in the
// constructor. Later forms set the same observer again.
void ProbedBackend::FormCreated(vcl::TForm& form) {
  inner_.FormCreated(form);
  if (probe_ && vcl::Application != nullptr) {
    vcl::Application->Timers().SetTickObserver(probe_.get());
  }
}
// The inner backend goes first, so that the window is up when its buttons are measured and its
// handle is looked for.
void ProbedBackend::FormShown(vcl::TForm& form) {
  inner_.FormShown(form);
  if (QWidget* window = vcl::qt::WidgetOf(form); probe_ && window != nullptr) {
    probe_->WindowShown(form, *window);
  }
}
void ProbedBackend::FormHidden(vcl::TForm& form) {
  inner_.FormHidden(form);
}
void ProbedBackend::FormRaised(vcl::TForm& form) {
  inner_.FormRaised(form);
}
void ProbedBackend::TimersChanged() {
  inner_.TimersChanged();
}
void ProbedBackend::RunMessageLoop() {
  inner_.RunMessageLoop();
}
void ProbedBackend::Quit() {
  inner_.Quit();
}
void ProbedBackend::RunMessageBox(const std::string& text) {
  if (probe_) {
    probe_->MessageBox("open");
  }
  // Returns once the box is dismissed; ticks and the box's first frame arrive during this call.
  inner_.RunMessageBox(text);
  if (probe_) {
    probe_->MessageBox("closed");
  }
}
// Passed on without "box" lines, unlike RunMessageBox.
void ProbedBackend::ShowExceptionBox(const std::string& message) {
  inner_.ShowExceptionBox(message);
}

}  // namespace pace
