#include "vcl/web/web_backend.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "vcl/application.h"
#include "vcl/controls.h"
#include "vcl/keyboard.h"
#include "vcl/timer.h"
#include "vcl/web/page.h"

namespace vcl::web {
namespace {

// The desktop front end's palette (its Fusion style), so both show the same system colours.
int Rgb(TColor color) {
  if (IsSystemColor(color)) {
    switch (SystemColorOf(color)) {
      case SystemColor::ButtonFace:
        return 0xEFEFEF;
      case SystemColor::WindowText:
        return 0x000000;
      case SystemColor::Highlight:
        return 0x308CC6;
    }
    return 0xEFEFEF;
  }
  return static_cast<int>((RedOf(color) << 16) | (GreenOf(color) << 8) | BlueOf(color));
}

struct FontSubstitute {
  std::string_view layoutName;
  const char* family;
};

// The layouts name Windows fonts; the page carries the same ones the desktop shows instead.
constexpr FontSubstitute kFontSubstitutes[] = {
    {"Tahoma", "DejaVu Sans"},
    {"メイリオ", "Noto Sans CJK JP"},
    {"UD デジタル 教科書体 NP-B", "Klee One"},
};

const char* FontFamilyFor(const std::string& layoutName) {
  for (const auto& substitute : kFontSubstitutes) {
    if (substitute.layoutName == layoutName) {
      return substitute.family;
    }
  }
  return layoutName.c_str();
}

// Point sizes are at 96 pixels per inch, as on the desktop.
int PixelSizeFor(int points) {
  const long pixels = std::lround(points * 96.0 / 72.0);
  return pixels < 1 ? 1 : static_cast<int>(pixels);
}

// What the backend puts behind a shown component: the id of its element on the page.
class PagePeer : public ComponentPeer {
 public:
  explicit PagePeer(int id) : id_(id) {}
  int Id() const { return id_; }

 private:
  int id_;
};

int IdOf(const TComponent& component) {
  const auto* peer = dynamic_cast<const PagePeer*>(component.Peer());
  return peer != nullptr ? peer->Id() : 0;
}

// Panels that show this control's colour through ParentBackground follow it.
void TellBackgroundTakers(const TControl& control) {
  for (const TControl* child : control.Controls()) {
    if (ComponentPeer* peer = child->Peer()) {
      peer->ContainerColorChanged();
    }
  }
}

// A window: its caption and its colour (Visible is the business of FormShown and FormHidden).
class WindowPeer final : public PagePeer {
 public:
  WindowPeer(TForm& form, int id) : PagePeer(id), form_(&form) {}

  void Sync(const PropertyBase& changed) override {
    if (form_ == nullptr) {
      return;
    }
    if (changed.Is(form_->Caption)) {
      veltora_page_set_text(Id(), form_->Caption.get().c_str());
    } else if (changed.Is(form_->Color)) {
      veltora_page_set_colour(Id(), Rgb(form_->Color));
      TellBackgroundTakers(*form_);
    }
  }
  void Detach() override { form_ = nullptr; }

  // True the first time it is asked: the window's controls are then made.
  bool ControlsStillToMake() { return !std::exchange(controlsMade_, true); }

 private:
  TForm* form_;
  bool controlsMade_ = false;
};

// The element of a shown control of class C, drawn by the page as a Kind: it follows every
// property of C that shows. Typed by the class, it needs no cast on a property write.
template <class C, page::ControlKind Kind>
class ElementPeer final : public PagePeer {
 public:
  ElementPeer(C& control, int id) : PagePeer(id), control_(&control) {}

  // Everything at once, for the new element.
  void SyncAll() {
    PlaceElement();
    SyncColour();
    SyncText();
    SyncFont();
    veltora_page_set_visible(Id(), control_->Visible ? 1 : 0);
  }

  void Sync(const PropertyBase& changed) override {
    if (control_ == nullptr) {
      return;
    }
    const C& c = *control_;
    if (changed.Is(c.Visible)) {
      veltora_page_set_visible(Id(), c.Visible ? 1 : 0);
    } else if (c.IsBounds(changed) || SizeToTextChanged(changed)) {
      PlaceElement();
    } else if (changed.Is(c.Color)) {
      SyncColour();
    } else if (changed.Is(c.Caption)) {
      SyncText();
    } else if (changed.IsAnyOf(c.Font.Name, c.Font.Size, c.Font.Style, c.Font.Color)) {
      SyncFont();
    }
  }

  void ContainerColorChanged() override {
    if constexpr (kShowsColour) {
      if (control_ != nullptr && control_->ParentBackground) {
        SyncColour();
      }
    }
  }

  void Detach() override { control_ = nullptr; }

 private:
  // Labels are transparent and buttons keep the button face: only panels show Color.
  static constexpr bool kShowsColour = std::is_base_of_v<TPanel, C>;
  // A control that sizes itself (a label's AutoSize) takes the size of its text on the page.
  static constexpr bool kMaySizeToText = requires(const C& c) { c.AutoSize.get(); };

  bool SizeToTextChanged(const PropertyBase& changed) const {
    if constexpr (kMaySizeToText) {
      return changed.Is(control_->AutoSize);
    }
    return false;
  }

  void PlaceElement() {
    const C& c = *control_;
    bool sizeToText = false;
    if constexpr (kMaySizeToText) {
      sizeToText = c.AutoSize;
    }
    veltora_page_place(Id(), c.Left, c.Top, c.Width, c.Height, sizeToText ? 1 : 0);
  }

  void SyncColour() {
    if constexpr (kShowsColour) {
      veltora_page_set_colour(Id(), Rgb(control_->ShownColor()));
      TellBackgroundTakers(*control_);
    }
  }

  void SyncText() { veltora_page_set_text(Id(), control_->Caption.get().c_str()); }

  void SyncFont() {
    const TFont& font = control_->Font;
    veltora_page_set_font(Id(), FontFamilyFor(font.Name), PixelSizeFor(font.Size),
                          font.Style.get().bits, Rgb(font.Color));
  }

  C* control_;
};

// Which element shows which component class: one registration line per class in
// ElementClassesOfThePage(). A component of a class without a line is shown as its nearest
// base class is, or not at all.
class ElementClasses {
 public:
  // Makes the element of a control in its container on the page, and its peer.
  using Maker = std::function<std::unique_ptr<ComponentPeer>(
      TControl& control, int id, int containerId, const std::string& name)>;

  template <class C, page::ControlKind Kind>
  void Register() {
    classes_.emplace_back(
        &C::StaticClass(), [](TControl& control, int id, int containerId, const std::string& name) {
          C& typed = dynamic_cast<C&>(control);
          const bool focusable = Kind == page::ControlKind::Button && typed.TabStop;
          veltora_page_make_control(id, name.c_str(), containerId, static_cast<int>(Kind),
                                    focusable ? 1 : 0);
          auto peer = std::make_unique<ElementPeer<C, Kind>>(typed, id);
          peer->SyncAll();
          return std::unique_ptr<ComponentPeer>(std::move(peer));
        });
  }

  // The maker for the component's class, or nullptr for a class that does not show.
  const Maker* Find(const TComponent& component) const {
    for (const ComponentClass* c = &component.Class(); c != nullptr; c = c->Base()) {
      for (const auto& [componentClass, make] : classes_) {
        if (componentClass == c) {
          return &make;
        }
      }
    }
    return nullptr;
  }

 private:
  std::vector<std::pair<const ComponentClass*, Maker>> classes_;
};

const ElementClasses& ElementClassesOfThePage() {
  static const ElementClasses kClasses = [] {
    ElementClasses classes;
    classes.Register<TPanel, page::ControlKind::Panel>();
    classes.Register<TLabel, page::ControlKind::Label>();
    classes.Register<TButton, page::ControlKind::Button>();
    // TEdit: the game's edits hold its state and are never shown.
    return classes;
  }();
  return kClasses;
}

// Every key the page hands on: those it can name by what is printed on them.
std::vector<TKey> KeysThePageKnows() {
  std::vector<TKey> keys = {TKey::Return, TKey::Pause, TKey::Space, TKey::Left,
                            TKey::Up,     TKey::Right, TKey::Down};
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    keys.push_back(LetterKey(letter));
  }
  return keys;
}

int PositionOf(const TForm& form) {
  switch (form.Position) {
    case TPosition::poScreenCenter:
      return page::kCentreOnDesktop;
    case TPosition::poMainFormCenter:
      return page::kCentreOverMainWindow;
    case TPosition::poDesigned:
      break;
  }
  return page::kWhereDesigned;
}

}  // namespace

BrowserClock::BrowserClock() : origin_(emscripten_get_now()) {}

double BrowserClock::PreciseNow() const {
  return started_ ? emscripten_get_now() - origin_ : 0.0;
}

void BrowserClock::Start() {
  origin_ = emscripten_get_now();
  started_ = true;
}

Millis BrowserClock::Now() const {
  return static_cast<Millis>(std::floor(PreciseNow()));
}

void TickLatenessReporter::TickStarting(const TTimer&, Millis due) {
  veltora_page_tick_fired(clock_.PreciseNow() - static_cast<double>(due));
}

WebBackend::WebBackend(bool reportTickLateness) {
  if (reportTickLateness) {
    latenessReporter_ = std::make_unique<TickLatenessReporter>(clock_);
  }
}

WebBackend::~WebBackend() {
  if (latenessReporter_ && Application != nullptr) {
    Application->Timers().SetTickObserver(nullptr);
  }
  veltora_page_clear();
}

TComponent* WebBackend::ComponentOf(int id) const {
  return id >= 1 && static_cast<std::size_t>(id) <= components_.size() ? components_[id - 1]
                                                                       : nullptr;
}

int WebBackend::NextId(TComponent& component) {
  components_.push_back(&component);
  return static_cast<int>(components_.size());
}

void WebBackend::FormCreated(TForm& form) {
  if (latenessReporter_ && Application != nullptr) {
    Application->Timers().SetTickObserver(latenessReporter_.get());
  }
  const TForm* mainForm = Application != nullptr ? Application->MainForm() : nullptr;
  const int id = NextId(form);
  const int ownerId = mainForm != nullptr && mainForm != &form ? IdOf(*mainForm) : 0;
  veltora_page_make_window(id, form.Name.c_str(), form.Caption.get().c_str(), form.ClientWidth,
                           form.ClientHeight, ownerId, PositionOf(form));
  veltora_page_set_colour(id, Rgb(form.Color));
  // The controls' elements are made at the window's first show (FormShown), so that the
  // title shows without waiting for the windows behind it.
  form.SetPeer(std::make_unique<WindowPeer>(form, id));
  for (const TKey key : KeysThePageKnows()) {
    if (form.Keys.Claims(key)) {
      veltora_page_claim_key(id, static_cast<int>(key));
    }
  }
}

void WebBackend::BuildControls(const TControl& container, int containerId,
                               const std::string& formName) {
  for (TControl* child : container.Controls()) {
    const ElementClasses::Maker* make = ElementClassesOfThePage().Find(*child);
    if (make == nullptr) {
      continue;
    }
    const int id = NextId(*child);
    child->SetPeer((*make)(*child, id, containerId, formName + "." + child->Name));
    BuildControls(*child, id, formName);
  }
}

void WebBackend::FormShown(TForm& form) {
  const int id = IdOf(form);
  if (auto* peer = dynamic_cast<WindowPeer*>(form.Peer());
      peer != nullptr && peer->ControlsStillToMake()) {
    BuildControls(form, id, form.Name);
  }
  veltora_page_show_window(id);
}

void WebBackend::FormHidden(TForm& form) {
  veltora_page_hide_window(IdOf(form));
}

void WebBackend::FormRaised(TForm& form) {
  veltora_page_raise_window(IdOf(form));
}

TDateTime WebBackend::StartClock() {
  if (!clock_.Started()) {
    clock_.Start();
    start_ = SystemNow();
  }
  return start_;
}

void WebBackend::RunMessageLoop() {
  StartClock();
  while (!quitRequested_) {
    RunOnce(0);
  }
  // The forms outlive the loop, but no input reaches them any more.
  components_.clear();
  veltora_page_clear();
}

void WebBackend::Quit() {
  quitRequested_ = true;
}

void WebBackend::RunMessageBox(const std::string& text) {
  RunModalBox(BoxKind::Message, text);
}

void WebBackend::ShowExceptionBox(const std::string& message) {
  RunModalBox(BoxKind::Error, message);
}

void WebBackend::RunModalBox(BoxKind kind, const std::string& text) {
  int ownerId = 0;
  if (Application != nullptr) {
    // Over the front window, else over the main one, as on the desktop.
    for (const TForm* form : {Application->FrontForm(), Application->MainForm()}) {
      if (form != nullptr && form->Visible && ownerId == 0) {
        ownerId = IdOf(*form);
      }
    }
  }
  const int box = veltora_page_open_box(kind == BoxKind::Error ? 1 : 0, text.c_str(), ownerId);
  ++openBoxes_;
  // The timers go on ticking inside the box's own loop.
  while (!quitRequested_ && !RunOnce(box)) {
  }
  --openBoxes_;
  veltora_page_close_box(box);
}

bool WebBackend::RunOnce(int box) {
  FireDueTicks();
  if (quitRequested_) {
    return false;
  }
  double sleepMs = page::kUntilInput;
  if (Application != nullptr) {
    if (const std::optional<Millis> due = Application->Timers().NextDue()) {
      sleepMs = std::max(0.0, static_cast<double>(*due) - clock_.PreciseNow());
    }
  }
  veltora_page_wait(sleepMs);
  return HandleInput(box);
}

void WebBackend::FireDueTicks() {
  if (Application == nullptr) {
    return;
  }
  TimerQueue& timers = Application->Timers();
  // Only what is due now: ticks that fall due while these run wait for the next wake-up, so
  // the page gets its turn to show the frame in between.
  const Millis now = clock_.Now();
  while (const std::optional<Millis> due = timers.NextDue()) {
    if (*due > now) {
      break;
    }
    timers.FireNext(now);
    if (quitRequested_) {
      return;
    }
  }
}

bool WebBackend::HandleInput(int box) {
  while (const int input = veltora_page_next_input()) {
    const auto kind = static_cast<page::InputKind>(input >> page::kInputKindShift);
    const int id = input & page::kInputIdMask;
    if (kind == page::InputKind::BoxClosed) {
      if (id == box) {
        return true;
      }
      continue;
    }
    // A box is application-modal: the page lets nothing else through while one is open,
    // and what slipped in before it opened is dropped.
    if (openBoxes_ > 0 || Application == nullptr) {
      continue;
    }
    TComponent* component = ComponentOf(id);
    switch (kind) {
      case page::InputKind::Click:
        if (auto* button = dynamic_cast<TButton*>(component);
            button != nullptr && button->Visible) {
          button->Click();
        }
        break;
      case page::InputKind::CloseBox:
        if (auto* form = dynamic_cast<TForm*>(component)) {
          if (InputListener* input = Application->Input()) {
            input->CloseBox(*form);
          }
          Application->Dispatch([form] { form->Close(); });
        }
        break;
      case page::InputKind::Activated:
        if (auto* form = dynamic_cast<TForm*>(component);
            form != nullptr && Application->FrontForm() != form) {
          if (InputListener* input = Application->Input(); input != nullptr && form->Visible) {
            input->Raised(*form);
          }
          Application->BringToFront(*form);
        }
        break;
      case page::InputKind::Key:
        // The front window has the keyboard, as on the desktop.
        if (TForm* front = Application->FrontForm()) {
          PressKey(*front, static_cast<TKey>(id & page::kKeyCodeMask),
                   (id & page::kKeyRepeated) != 0);
        }
        break;
      case page::InputKind::BoxClosed:
        break;
    }
    if (quitRequested_) {
      return false;
    }
  }
  return false;
}

}  // namespace vcl::web
