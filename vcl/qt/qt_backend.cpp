#include "vcl/qt/qt_backend.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QStyle>
#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string_view>

#include "vcl/application.h"
#include "vcl/controls.h"
#include "vcl/qt/key_delivery.h"
#include "vcl/qt/look.h"
#include "vcl/qt/precise_wake.h"
#include "vcl/qt/widget_classes.h"
#include "vcl/qt/widgets.h"
#include "vcl/qt/window_watch.h"
#include "vcl/show/rules.h"

namespace vcl::qt {
namespace {

bool IsSet(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0';
}

// The platform asked for on the command line or in QT_QPA_PLATFORM, as Qt reads them.
std::string RequestedPlatform(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if ((arg == "-platform" || arg == "--platform") && i + 1 < argc) {
      return argv[i + 1];
    }
  }
  const char* fromEnvironment = std::getenv("QT_QPA_PLATFORM");
  return fromEnvironment != nullptr ? fromEnvironment : "";
}

bool WaylandSocketExists() {
  if (IsSet("WAYLAND_DISPLAY")) {
    return true;
  }
  // Without WAYLAND_DISPLAY the client library tries "wayland-0".
  const char* runtimeDir = std::getenv("XDG_RUNTIME_DIR");
  std::error_code ignored;
  return runtimeDir != nullptr && *runtimeDir != '\0' &&
         std::filesystem::exists(std::filesystem::path(runtimeDir) / "wayland-0", ignored);
}

// Messages Qt prints while it opens the display are held back: if that fails, the one line
// below says why instead; if it works, they are printed after all.
std::vector<std::string>* heldBackMessages = nullptr;
std::string platformForMessages;

bool TellsOfNoDisplay(std::string_view message) {
  for (const std::string_view sign :
       {"could not connect to display", "no Qt platform plugin could be initialized",
        "Could not connect to any X display", "Failed to create wl_display"}) {
    if (message.find(sign) != std::string_view::npos) {
      return true;
    }
  }
  return false;
}

void StartupMessageHandler(QtMsgType type, const QMessageLogContext& /*context*/,
                           const QString& message) {
  const std::string text = message.toStdString();
  if (type != QtFatalMsg) {
    if (heldBackMessages != nullptr) {
      heldBackMessages->push_back(text);
    }
    return;
  }
  std::string reason;
  if (heldBackMessages != nullptr) {
    for (const std::string& earlier : *heldBackMessages) {
      if (reason.empty() && earlier.find("could not connect to display") != std::string::npos) {
        reason = earlier;
      }
    }
  }
  if (reason.empty() && TellsOfNoDisplay(text)) {
    reason =
        "no Qt platform plugin could be initialized (platform \"" + platformForMessages + "\")";
  }
  if (!reason.empty()) {
    std::fprintf(stderr, "cannot open a display: %s\n", reason.c_str());
    std::fflush(stderr);
    std::_Exit(1);
  }
  // Some other fatal error: say everything, and let Qt end the program as it does.
  if (heldBackMessages != nullptr) {
    for (const std::string& earlier : *heldBackMessages) {
      std::fprintf(stderr, "%s\n", earlier.c_str());
    }
  }
  std::fprintf(stderr, "%s\n", text.c_str());
}

std::unique_ptr<QApplication> OpenApplication(int& argc, char** argv) {
  std::vector<std::string> held;
  heldBackMessages = &held;
  platformForMessages = RequestedPlatform(argc, argv);
  if (platformForMessages.empty()) {
    platformForMessages = "xcb";
  }
  const QtMessageHandler previous = qInstallMessageHandler(StartupMessageHandler);
  auto app = std::make_unique<QApplication>(argc, argv);
  qInstallMessageHandler(previous);
  heldBackMessages = nullptr;
  for (const std::string& message : held) {
    std::fprintf(stderr, "%s\n", message.c_str());
  }
  return app;
}

FormWindow* WindowOfForm(const TForm& form) {
  return dynamic_cast<FormWindow*>(WidgetOf(form));
}

void BuildControls(const TForm& form, FormWindow& window) {
  show::BuildControls(BackendWidgetClasses(), form, static_cast<QWidget*>(&window),
                      [](const WidgetPeerBase& peer, QWidget* parent) {
                        return peer.Widget() != nullptr ? peer.Widget() : parent;
                      });
}

// The form's tab stops in the order the Tab key visits them: within a container by TabOrder,
// into a container where the container stands.
void CollectTabStops(const TControl& container, std::vector<QWidget*>& stops) {
  std::vector<const TControl*> children(container.Controls().begin(), container.Controls().end());
  auto key = [](const TControl* c) { return c->TabOrder < 0 ? INT_MAX : c->TabOrder; };
  std::stable_sort(children.begin(), children.end(),
                   [&](const TControl* a, const TControl* b) { return key(a) < key(b); });
  for (const TControl* child : children) {
    QWidget* widget = WidgetOf(*child);
    if (child->TabStop && widget != nullptr && widget->focusPolicy() != Qt::NoFocus) {
      stops.push_back(widget);
    }
    CollectTabStops(*child, stops);
  }
}

}  // namespace

std::optional<std::string> MissingDisplay(int argc, char** argv) {
  const std::string platform = RequestedPlatform(argc, argv);
  if (platform.empty()) {
    if (!IsSet("DISPLAY") && !IsSet("WAYLAND_DISPLAY")) {
      return "neither DISPLAY nor WAYLAND_DISPLAY is set";
    }
    return std::nullopt;
  }
  // "wayland;xcb" names fallbacks; "offscreen:fontengine=..." carries options.
  std::string_view rest = platform;
  while (!rest.empty()) {
    const std::size_t end = std::min(rest.find(';'), rest.size());
    const std::string_view entry = rest.substr(0, end);
    const std::string_view name = entry.substr(0, std::min(entry.find(':'), entry.size()));
    rest = end < rest.size() ? rest.substr(end + 1) : std::string_view();
    if (name == "xcb") {
      if (IsSet("DISPLAY")) {
        return std::nullopt;
      }
    } else if (name.starts_with("wayland")) {
      if (WaylandSocketExists()) {
        return std::nullopt;
      }
    } else if (!name.empty()) {
      // offscreen, minimal, vnc, eglfs...: Qt itself will tell.
      return std::nullopt;
    }
  }
  return "the platform is \"" + platform + "\" but DISPLAY and WAYLAND_DISPLAY are not set";
}

namespace {
const WidgetPeerBase* PeerOf(const TComponent& component) {
  return dynamic_cast<const WidgetPeerBase*>(component.Peer());
}
}  // namespace

void MakeControls(const TForm& form) {
  if (FormWindow* window = WindowOfForm(form)) {
    window->EnsureControls();
  }
}

QWidget* WidgetOf(const TComponent& component) {
  const WidgetPeerBase* peer = PeerOf(component);
  return peer != nullptr ? peer->Widget() : nullptr;
}

QWidget* PainterOf(const TControl& control) {
  const WidgetPeerBase* peer = PeerOf(control);
  return peer != nullptr ? peer->PaintedBy() : nullptr;
}

QRect PlaceInWindow(const TControl& control) {
  const WidgetPeerBase* peer = PeerOf(control);
  const QWidget* painter = peer != nullptr ? peer->PaintedBy() : nullptr;
  if (painter == nullptr) {
    return {};
  }
  return peer->Place().translated(painter->mapTo(painter->window(), QPoint(0, 0)));
}

namespace {
// The monotonic clock that the precise wake-up's timer counts on.
std::int64_t SteadyNanos() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}
}  // namespace

QtBackend::QtBackend(int& argc, char** argv) : LiveBackend(SteadyNanos) {
  if (const auto reason = MissingDisplay(argc, argv)) {
    throw std::runtime_error("cannot open a display: " + *reason);
  }
  app_ = OpenApplication(argc, argv);
  // One style and its own palette, so the game looks the same on every desktop.
  QApplication::setStyle(QStringLiteral("Fusion"));
  QApplication::setPalette(QApplication::style()->standardPalette());
  // The component layer says when the program ends, not the last window.
  QApplication::setQuitOnLastWindowClosed(false);
  DeliverKeysToForms(*app_);
  WatchForDestroyedWindows(*app_, [this](const QString& title) {
    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    std::fprintf(stderr, "%s: the window \"%s\" was destroyed by another program\n",
                 program.toLocal8Bit().constData(), title.toLocal8Bit().constData());
    std::fflush(stderr);
    windowLost_ = true;
    // What Qt still does with the window that is gone fails on the X server; that is known.
    QLoggingCategory::setFilterRules(QStringLiteral("qt.qpa.xcb.warning=false"));
    if (Application != nullptr) {
      Application->Terminate();
    } else {
      Quit();
    }
  });
  wake_ = std::make_unique<PreciseWake>([this] { Wake(); });
}

QtBackend::~QtBackend() {
  wake_.reset();
  // Forms still alive give their widgets back before the QApplication goes.
  DestroyWindows();
}

void QtBackend::MakeWindow(TForm& form, const TForm* owner) {
  auto* window = new FormWindow(
      form, owner != nullptr ? WidgetOf(*owner) : nullptr, repaints_, [](TForm& activated) {
        if (Application != nullptr && Application->FrontForm() != &activated) {
          if (InputListener* input = Application->InputOn(&activated);
              input != nullptr && activated.Visible && Application->OpenMessageBoxes().empty()) {
            input->Raised(activated);
          }
          Application->BringToFront(activated);
        }
      });
  form.SetPeer(std::make_unique<WidgetPeer<FormWindow>>(window));
  window->SetControlsBuilder([&form](FormWindow& built) {
    BuildControls(form, built);
    std::vector<QWidget*> stops;
    CollectTabStops(form, stops);
    for (std::size_t i = 1; i < stops.size(); ++i) {
      QWidget::setTabOrder(stops[i - 1], stops[i]);
    }
  });
  windows_.emplace_back(window);
}

show::Window* QtBackend::WindowOf(const TForm& form) const {
  return WindowOfForm(form);
}

void QtBackend::TimersChanged() {
  if (!wake_) {
    return;
  }
  const std::optional<Millis> due =
      Application != nullptr ? Application->Timers().NextDue() : std::nullopt;
  if (!due) {
    wake_->Disarm();
    armedFor_.reset();
    return;
  }
  if (armedFor_ == due && wake_->IsArmed()) {
    return;
  }
  armedFor_ = due;
  // At the due time itself, not a whole millisecond after it.
  wake_->ArmAt(RealClock().MonotonicNanosAt(*due));
}

void QtBackend::Wake() {
  armedFor_.reset();
  if (Application != nullptr) {
    const RepaintBatch batch(repaints_);
    Application->Timers().FireDue(RealClock().Now());
  }
  TimersChanged();
}

void QtBackend::ClockStarted() {
  armedFor_.reset();
  TimersChanged();
}

void QtBackend::RunMessageLoop() {
  StartClock();
  if (!quitRequested_) {
    TimersChanged();
    QApplication::exec();
  }
  quitRequested_ = false;
  wake_->Disarm();
  armedFor_.reset();
  DestroyWindows();
}

void QtBackend::Quit() {
  quitRequested_ = true;
  // Leaves every running loop, a message box's nested one included.
  QCoreApplication::exit(0);
}

// The box sizes itself to its text and button: for a short text, narrower than its title
// with the window manager's icon and close box beside it; it is made wide enough here. The title
// bar's font is the window manager's; the application's, in bold, is near enough with room to
// spare.
void ShapeBox(QMessageBox& box) {
  constexpr int kTitleBarExtras = 112;  // the window icon, the close box, the frame's margins
  QFont bold = QApplication::font();
  bold.setBold(true);
  const int width = QFontMetrics(bold).horizontalAdvance(box.windowTitle()) + kTitleBarExtras;
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
    // A spacer across every column: the box keeps its fixed size, made at least that wide.
    grid->addItem(new QSpacerItem(width, 0, QSizePolicy::Minimum, QSizePolicy::Fixed),
                  grid->rowCount(), 0, 1, grid->columnCount());
  }
  if (QAbstractButton* ok = box.button(QMessageBox::Ok)) {
    RingWhenFocused(*ok);
  }
}

QWidget* BoxOwner() {
  const TForm* owner = Application != nullptr ? show::BoxOwner(*Application) : nullptr;
  return owner != nullptr ? WidgetOf(*owner) : nullptr;
}

void QtBackend::RunModalBox(BoxKind kind, const std::string& text) {
  const QMessageBox::Icon icon =
      kind == BoxKind::Error ? QMessageBox::Critical : QMessageBox::Information;
  // A dialog to the window manager, of one size, with a close box and neither minimise
  // nor maximise in its hints; its owner makes it transient for that window, which Wayland
  // compositors need to put it over the window it belongs to.
  QMessageBox box(icon, QGuiApplication::applicationDisplayName(), ToQString(text), QMessageBox::Ok,
                  BoxOwner());
  box.setTextFormat(Qt::PlainText);
  box.setWindowModality(Qt::ApplicationModal);
  ShapeBox(box);
  // What the handler that opens the box has changed shows behind it, and while it is open
  // the windows repaint as changes come.
  const int batch = repaints_.SettleAndSuspend();
  // The timers go on ticking inside the box's own loop.
  TimersChanged();
  box.exec();
  repaints_.Resume(batch);
}

void QtBackend::DestroyWindows() {
  // Owned windows first: deleting the main window would take them along. A window whose
  // form has gone went with the form's peer.
  for (auto it = windows_.rbegin(); it != windows_.rend(); ++it) {
    const FormWindow* window = *it;
    if (window == nullptr || window->Form() == nullptr) {
      continue;
    }
    TForm& form = *window->Form();
    const auto& components = form.Components();
    for (auto component = components.rbegin(); component != components.rend(); ++component) {
      (*component)->ReleasePeer();
    }
    form.ReleasePeer();
  }
  windows_.clear();
}

}  // namespace vcl::qt
