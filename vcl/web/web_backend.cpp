#include "vcl/web/web_backend.h"

#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <string_view>

#include "vcl/application.h"
#include "vcl/controls.h"
#include "vcl/keyboard.h"
#include "vcl/timer.h"
#include "vcl/web/page.h"

namespace vcl::web {
namespace {

constexpr int kNoBackground = -1;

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

// The colour a panel shows: its own, or, taking its parent's background, the first own
// colour up the chain (as the desktop draws it).
TColor PanelBackground(const TPanel& panel) {
  const TControl* source = &panel;
  while (const auto* asPanel = dynamic_cast<const TPanel*>(source)) {
    if (!asPanel->ParentBackground || asPanel->Parent() == nullptr) {
      break;
    }
    source = asPanel->Parent();
  }
  return source->Color;
}

page::ControlKind KindOf(const TControl& control) {
  if (dynamic_cast<const TPanel*>(&control) != nullptr) {
    return page::ControlKind::Panel;
  }
  if (dynamic_cast<const TLabel*>(&control) != nullptr) {
    return page::ControlKind::Label;
  }
  if (dynamic_cast<const TButton*>(&control) != nullptr) {
    return page::ControlKind::Button;
  }
  // Edits hold the game's state and are never shown.
  return page::ControlKind::None;
}

const std::string* CaptionOf(const TControl& control) {
  if (const auto* panel = dynamic_cast<const TPanel*>(&control)) {
    return &panel->Caption.get();
  }
  if (const auto* label = dynamic_cast<const TLabel*>(&control)) {
    return &label->Caption.get();
  }
  if (const auto* button = dynamic_cast<const TButton*>(&control)) {
    return &button->Caption.get();
  }
  return nullptr;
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
  return emscripten_get_now() - origin_;
}

Millis BrowserClock::Now() const {
  return static_cast<Millis>(std::floor(PreciseNow()));
}

WebBackend::WebBackend() = default;

WebBackend::~WebBackend() {
  veltora_page_clear();
}

int WebBackend::IdOf(const TComponent& component) const {
  const auto found = ids_.find(&component);
  return found != ids_.end() ? found->second : 0;
}

TComponent* WebBackend::ComponentOf(int id) const {
  return id >= 1 && static_cast<std::size_t>(id) <= components_.size() ? components_[id - 1]
                                                                       : nullptr;
}

int WebBackend::Register(TComponent& component) {
  components_.push_back(&component);
  const int id = static_cast<int>(components_.size());
  ids_[&component] = id;
  return id;
}

void WebBackend::FormCreated(TForm& form) {
  const TForm* mainForm = Application != nullptr ? Application->MainForm() : nullptr;
  const int id = Register(form);
  const int ownerId = mainForm != nullptr && mainForm != &form ? IdOf(*mainForm) : 0;
  veltora_page_make_window(id, form.Name.c_str(), form.Caption.get().c_str(), form.ClientWidth,
                           form.ClientHeight, ownerId, PositionOf(form));
  veltora_page_set_colour(id, Rgb(form.Color));
  BuildControls(form, id, form.Name);
  for (const TKey key : KeysThePageKnows()) {
    if (form.Keys.Claims(key)) {
      veltora_page_claim_key(id, static_cast<int>(key));
    }
  }
}

void WebBackend::BuildControls(const TControl& container, int containerId,
                               const std::string& formName) {
  for (TControl* child : container.Controls()) {
    const page::ControlKind kind = KindOf(*child);
    if (kind == page::ControlKind::None) {
      continue;
    }
    const int id = Register(*child);
    const bool focusable = kind == page::ControlKind::Button && child->TabStop;
    const std::string name = formName + "." + child->Name;
    veltora_page_make_control(id, name.c_str(), containerId, static_cast<int>(kind),
                              focusable ? 1 : 0);
    for (const PropertyId property : {PropertyId::Bounds, PropertyId::Color, PropertyId::Caption,
                                      PropertyId::FontName, PropertyId::Visible}) {
      SyncControl(*child, property);
    }
    BuildControls(*child, id, formName);
  }
}

void WebBackend::FormShown(TForm& form) {
  veltora_page_show_window(IdOf(form));
}

void WebBackend::FormHidden(TForm& form) {
  veltora_page_hide_window(IdOf(form));
}

void WebBackend::FormRaised(TForm& form) {
  veltora_page_raise_window(IdOf(form));
}

void WebBackend::PropertyChanged(TComponent& component, PropertyId id) {
  const int elementId = IdOf(component);
  if (elementId == 0) {
    return;
  }
  if (auto* form = dynamic_cast<TForm*>(&component)) {
    // Visible is the business of FormShown and FormHidden.
    if (id == PropertyId::Caption) {
      veltora_page_set_text(elementId, form->Caption.get().c_str());
    } else if (id == PropertyId::Color) {
      veltora_page_set_colour(elementId, Rgb(form->Color));
      SyncBackgroundTakers(*form);
    }
  } else if (auto* control = dynamic_cast<TControl*>(&component)) {
    SyncControl(*control, id);
  }
}

void WebBackend::SyncControl(const TControl& control, PropertyId id) {
  const int elementId = IdOf(control);
  const auto* label = dynamic_cast<const TLabel*>(&control);
  switch (id) {
    case PropertyId::Visible:
      veltora_page_set_visible(elementId, control.Visible ? 1 : 0);
      break;
    case PropertyId::Bounds:
    case PropertyId::AutoSize:
      // A label that sizes itself takes the size of its text on the page.
      veltora_page_place(elementId, control.Left, control.Top, control.Width, control.Height,
                         label != nullptr && label->AutoSize ? 1 : 0);
      break;
    case PropertyId::Color:
      // Labels are transparent and buttons keep the button face: only panels show Color.
      if (const auto* panel = dynamic_cast<const TPanel*>(&control)) {
        veltora_page_set_colour(elementId, Rgb(PanelBackground(*panel)));
        SyncBackgroundTakers(*panel);
      } else if (label == nullptr) {
        veltora_page_set_colour(elementId, kNoBackground);
      }
      break;
    case PropertyId::Caption:
      if (const std::string* caption = CaptionOf(control)) {
        veltora_page_set_text(elementId, caption->c_str());
      }
      break;
    case PropertyId::FontName:
    case PropertyId::FontSize:
    case PropertyId::FontStyle:
    case PropertyId::FontColor:
      veltora_page_set_font(elementId, FontFamilyFor(control.Font.Name),
                            PixelSizeFor(control.Font.Size), control.Font.Style.get().bits,
                            Rgb(control.Font.Color));
      break;
    default:
      break;
  }
}

// Panels that show this control's colour through ParentBackground follow it.
void WebBackend::SyncBackgroundTakers(const TControl& control) {
  for (const TControl* child : control.Controls()) {
    const auto* panel = dynamic_cast<const TPanel*>(child);
    // While the page is being built, the panels below have no element yet.
    if (panel != nullptr && panel->ParentBackground && IdOf(*panel) != 0) {
      veltora_page_set_colour(IdOf(*panel), Rgb(PanelBackground(*panel)));
      SyncBackgroundTakers(*panel);
    }
  }
}

void WebBackend::RunMessageLoop() {
  while (!quitRequested_) {
    RunOnce(0);
  }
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
    const double lateness = clock_.PreciseNow() - static_cast<double>(*due);
    veltora_page_tick_fired(lateness);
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
          Application->Dispatch([form] { form->Close(); });
        }
        break;
      case page::InputKind::Activated:
        if (auto* form = dynamic_cast<TForm*>(component);
            form != nullptr && Application->FrontForm() != form) {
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
