#include "vcl/web/web_backend.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "vcl/application.h"
#include "vcl/controls.h"
#include "vcl/keyboard.h"
#include "vcl/show/changes.h"
#include "vcl/show/look.h"
#include "vcl/show/peer_classes.h"
#include "vcl/show/rules.h"
#include "vcl/timer.h"
#include "vcl/web/page.h"

namespace vcl::web {
namespace {

// Where the page makes a control's element: in the container's element, named after the form.
struct ElementPlace {
  WebBackend* backend;
  int containerId;
  std::string formName;
};

int Rgb(TColor color) {
  return static_cast<int>(show::RgbOf(color));
}

// The family the page carries for a font a layout names.
const char* FontFamilyFor(const std::string& layoutName) {
  const show::FontSubstitute* substitute = show::FontSubstituteFor(layoutName);
  return substitute != nullptr ? substitute->family : layoutName.c_str();
}

// What the backend puts behind a shown component: the id of its element on the page.
class PagePeer : public ComponentPeer {
 public:
  explicit PagePeer(int id) : id_(id) {}
  int Id() const { return id_; }

 private:
  int id_;
};

int IdOf(const ComponentPeer& peer) {
  const auto* pagePeer = dynamic_cast<const PagePeer*>(&peer);
  return pagePeer != nullptr ? pagePeer->Id() : 0;
}

int IdOf(const TComponent& component) {
  return component.Peer() != nullptr ? IdOf(*component.Peer()) : 0;
}

// A window: its caption and its colour (shown and hidden as the component layer says, at the
// place the page chose).
class WindowPeer final : public PagePeer, public show::Window {
 public:
  WindowPeer(TForm& form, int id, WebBackend& backend)
      : PagePeer(id), form_(&form), changes_(form), backend_(backend) {}

  void Sync(const PropertyBase& changed) override {
    if (form_ == nullptr) {
      return;
    }
    switch (changes_.Of(changed)) {
      case Shows::Text:
        veltora_page_set_text(Id(), form_->Caption.get().c_str());
        break;
      case Shows::Colour:
        veltora_page_set_colour(Id(), Rgb(form_->Color));
        show::TellBackgroundTakers(*form_);
        break;
      default:
        break;
    }
  }
  void Detach() override { form_ = nullptr; }

  void Show() override { veltora_page_show_window(Id()); }
  void Hide() override { veltora_page_hide_window(Id()); }
  void Raise() override { veltora_page_raise_window(Id()); }

 protected:
  void MakeControls() override;

 private:
  TForm* form_;
  show::ShownChanges changes_;
  WebBackend& backend_;
};

// The element of a shown control of class C, drawn by the page as a Kind: it follows every
// property of C that shows. Typed by the class, it needs no cast on a property write.
template <class C, page::ControlKind Kind>
class ElementPeer final : public PagePeer {
 public:
  ElementPeer(C& control, int id) : PagePeer(id), control_(&control), changes_(control) {}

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
    switch (changes_.Of(changed)) {
      case Shows::Visibility:
        veltora_page_set_visible(Id(), control_->Visible ? 1 : 0);
        break;
      case Shows::Move:
      case Shows::Resize:
      case Shows::Fit:
        PlaceElement();
        break;
      case Shows::Colour:
        SyncColour();
        break;
      case Shows::Text:
        SyncText();
        break;
      case Shows::Font:
      case Shows::TextColour:
        SyncFont();
        break;
      case Shows::Nothing:
        break;
    }
  }

  void ContainerColorChanged() override {
    if constexpr (kShowsColour) {
      if (control_ != nullptr) {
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
      show::TellBackgroundTakers(*control_);
    }
  }

  void SyncText() {
    if constexpr (std::is_base_of_v<TListBox, C>) {
      std::string lines;
      for (const std::string& line : control_->Items.get()) {
        lines += line;
        lines += '\n';
      }
      veltora_page_set_lines(Id(), lines.c_str(), control_->ItemIndex);
    } else {
      veltora_page_set_text(Id(), control_->Caption.get().c_str());
    }
  }

  void SyncFont() {
    const TFont& font = control_->Font;
    veltora_page_set_font(Id(), FontFamilyFor(font.Name), show::PixelSizeFor(font.Size),
                          font.Style.get().bits, Rgb(font.Color));
  }

  C* control_;
  show::ShownChanges changes_;
};

// Makes the element of a control of class C, drawn by the page as a Kind, in its container
// on the page, and its peer.
template <class C, page::ControlKind Kind>
std::unique_ptr<ComponentPeer> MakeElement(C& control, const ElementPlace& place) {
  const int id = place.backend->NextId(control);
  const bool focusable =
      (Kind == page::ControlKind::Button || Kind == page::ControlKind::ListBox) && control.TabStop;
  const std::string name = place.formName + "." + control.Name;
  veltora_page_make_control(id, name.c_str(), place.containerId, static_cast<int>(Kind),
                            focusable ? 1 : 0);
  auto peer = std::make_unique<ElementPeer<C, Kind>>(control, id);
  peer->SyncAll();
  return peer;
}

// Which element shows which component class: one registration line per class. A component
// of a class without a line is shown as its nearest base class is, or not at all.
const show::PeerClasses<ElementPlace>& ElementClassesOfThePage() {
  static const show::PeerClasses<ElementPlace> kClasses = [] {
    show::PeerClasses<ElementPlace> classes;
    classes.Register<TPanel>(MakeElement<TPanel, page::ControlKind::Panel>);
    classes.Register<TLabel>(MakeElement<TLabel, page::ControlKind::Label>);
    classes.Register<TButton>(MakeElement<TButton, page::ControlKind::Button>);
    classes.Register<TListBox>(MakeElement<TListBox, page::ControlKind::ListBox>);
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

// performance.now(), whose fraction of a millisecond the page keeps.
std::int64_t BrowserNanos() {
  return std::llround(emscripten_get_now() * 1e6);
}

// The clock's time in milliseconds with its fraction.
double PreciseNow(const LiveClock& clock) {
  return static_cast<double>(clock.NanosNow()) / 1e6;
}

}  // namespace

void TickLatenessReporter::TickStarting(const TTimer& timer, Millis due) {
  veltora_page_tick_fired(PreciseNow(clock_) - static_cast<double>(due),
                          static_cast<int>(timer.Interval.get()));
}

WebBackend::WebBackend(bool reportTickLateness) : LiveBackend(BrowserNanos) {
  if (reportTickLateness) {
    latenessReporter_ = std::make_unique<TickLatenessReporter>(RealClock());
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

void WindowPeer::MakeControls() {
  if (form_ != nullptr) {
    show::BuildControls(ElementClassesOfThePage(), *form_,
                        ElementPlace{&backend_, Id(), form_->Name},
                        [](const ComponentPeer& made, const ElementPlace& container) {
                          return ElementPlace{container.backend, IdOf(made), container.formName};
                        });
  }
}

void WebBackend::MakeWindow(TForm& form, const TForm* owner) {
  if (latenessReporter_ && Application != nullptr) {
    Application->Timers().SetTickObserver(latenessReporter_.get());
  }
  const int id = NextId(form);
  veltora_page_make_window(id, form.Name.c_str(), form.Caption.get().c_str(), form.ClientWidth,
                           form.ClientHeight, owner != nullptr ? IdOf(*owner) : 0,
                           PositionOf(form));
  veltora_page_set_colour(id, Rgb(form.Color));
  // The controls' elements are made at the window's first show, so that the title shows
  // without waiting for the windows behind it.
  form.SetPeer(std::make_unique<WindowPeer>(form, id, *this));
  for (const TKey key : KeysThePageKnows()) {
    if (form.Keys.Claims(key)) {
      veltora_page_claim_key(id, static_cast<int>(key));
    }
  }
}

show::Window* WebBackend::WindowOf(const TForm& form) const {
  return dynamic_cast<WindowPeer*>(form.Peer());
}

void WebBackend::ClaimApplicationKey(TForm& form, TKey key, std::function<void()> onKey) {
  veltora_page_claim_key(IdOf(form), static_cast<int>(key));
  applicationKeys_.push_back({&form, key, std::move(onKey)});
}

bool WebBackend::RunApplicationKey(const TForm& front, TKey key, bool repeated) {
  for (const ApplicationKey& claimed : applicationKeys_) {
    if (claimed.form == &front && claimed.key == key) {
      if (!repeated) {
        claimed.onKey();
      }
      return true;
    }
  }
  return false;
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

void WebBackend::RunModalBox(BoxKind kind, const std::string& text) {
  const TForm* owner = Application != nullptr ? show::BoxOwner(*Application) : nullptr;
  const int ownerId = owner != nullptr ? IdOf(*owner) : 0;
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
      sleepMs = std::max(0.0, static_cast<double>(*due) - PreciseNow(RealClock()));
    }
  }
  veltora_page_wait(sleepMs);
  return HandleInput(box);
}

void WebBackend::FireDueTicks() {
  if (Application == nullptr) {
    return;
  }
  Application->Timers().FireDue(RealClock().Now(), [this] { return quitRequested_; });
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
            button != nullptr && button->OwnerForm() != nullptr &&
            !show::RefuseClick(*button->OwnerForm(), *button)) {
          button->Click();
        }
        break;
      case page::InputKind::CloseBox:
        if (auto* form = dynamic_cast<TForm*>(component)) {
          if (InputListener* listener = Application->InputOn(form)) {
            listener->CloseBox(*form);
          }
          Application->Dispatch([form] { form->Close(); });
        }
        break;
      case page::InputKind::Activated:
        if (auto* form = dynamic_cast<TForm*>(component);
            form != nullptr && Application->FrontForm() != form) {
          if (InputListener* listener = Application->InputOn(form);
              listener != nullptr && form->Visible) {
            listener->Raised(*form);
          }
          Application->BringToFront(*form);
        }
        break;
      case page::InputKind::Key:
        // The front window has the keyboard, as on the desktop.
        if (TForm* front = Application->FrontForm()) {
          const auto key = static_cast<TKey>(id & page::kKeyCodeMask);
          const bool repeated = (id & page::kKeyRepeated) != 0;
          if (!RunApplicationKey(*front, key, repeated)) {
            PressKey(*front, key, repeated);
          }
        }
        break;
      case page::InputKind::LineChosen:
      case page::InputKind::LineActivated:
        if (auto* list = dynamic_cast<TListBox*>(component)) {
          const int line = veltora_page_chosen_line(id);
          if (kind == page::InputKind::LineChosen) {
            list->Select(line);
          } else {
            list->Activate(line);
          }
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
