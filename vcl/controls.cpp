/*
 * Registers the panel, label, button, edit and list box with their published properties, and
 * carries out what user input does to them. Each StaticClass builds on TControl's entries and is
 * registered at program start by the macro after it. Clicks on buttons and list lines end in the
 * control's event handler, run through Application->Dispatch when there is an application and
 * called directly when there is none.
 */
#include "vcl/controls.h"

#include "vcl/application.h"
#include "vcl/component_class.h"

namespace vcl {

TPanel::TPanel(TForm* form) : TControl(form) {}

TColor TPanel::ShownColor() const {
  const TControl* source = this;
  while (const auto* panel = dynamic_cast<const TPanel*>(source)) {
    // The walk stops at a panel that keeps its own background or has no parent, or at the first
    // ancestor that is not a panel. For example, a panel with ParentBackground set, lying in a
    // clNavy panel with it unset, shows clNavy.
    if (!panel->ParentBackground || panel->Parent() == nullptr) {
      break;
    }
    source = panel->Parent();
  }
  return source->Color;
}
TLabel::TLabel(TForm* form) : TControl(form) {}
TButton::TButton(TForm* form) : TControl(form) {
  // TControl starts with false. This is only a default, since the published TabStop field lets a
  // layout overwrite it afterwards.
  TabStop = true;
}
TEdit::TEdit(TForm* form) : TControl(form) {
  TabStop = true;
}
TListBox::TListBox(TForm* form) : TControl(form) {
  TabStop = true;
}

const ComponentClass& TPanel::StaticClass() {
  // Color and ParentFont are members of TControl, but TControl does not publish them. Each class
  // that wants them in a layout must list them itself, as here; TEdit lists neither.
  static const ComponentClass kClass =
      ComponentClass::Define<TPanel>("TPanel", &TControl::StaticClass())
          .Publish("Caption", &TPanel::Caption, Shows::Text)
          .Publish("Color", &TPanel::Color, Shows::Colour)
          .LayoutField("ParentBackground", &TPanel::ParentBackground)
          .LayoutField("ParentFont", &TPanel::ParentFont)
          .Font();
  return kClass;
}
VCL_REGISTER_CLASS(TPanel)

const ComponentClass& TLabel::StaticClass() {
  static const ComponentClass kClass =
      ComponentClass::Define<TLabel>("TLabel", &TControl::StaticClass())
          .Publish("Caption", &TLabel::Caption, Shows::Text)
          .Publish("Color", &TLabel::Color, Shows::Colour, PropertyUse::NotDumped)
          .Publish("AutoSize", &TLabel::AutoSize, Shows::Fit, PropertyUse::NotDumped)
          .Publish("Transparent", &TLabel::Transparent, Shows::Nothing, PropertyUse::NotDumped)
          .LayoutField("ParentColor", &TLabel::ParentColor)
          .LayoutField("ParentFont", &TLabel::ParentFont)
          .Font();
  return kClass;
}
VCL_REGISTER_CLASS(TLabel)

const ComponentClass& TButton::StaticClass() {
  static const ComponentClass kClass =
      ComponentClass::Define<TButton>("TButton", &TControl::StaticClass())
          .Publish("Caption", &TButton::Caption, Shows::Text)
          .LayoutField("ParentFont", &TButton::ParentFont)
          .Event("OnClick", &TButton::OnClick)
          .Font();
  return kClass;
}
VCL_REGISTER_CLASS(TButton)

const ComponentClass& TEdit::StaticClass() {
  static const ComponentClass kClass =
      ComponentClass::Define<TEdit>("TEdit", &TControl::StaticClass())
          .Publish("Text", &TEdit::Text, Shows::Nothing);
  return kClass;
}
VCL_REGISTER_CLASS(TEdit)

const ComponentClass& TListBox::StaticClass() {
  static const ComponentClass kClass =
      ComponentClass::Define<TListBox>("TListBox", &TControl::StaticClass())
          .Publish("Items", &TListBox::Items, Shows::Text)
          // Which line is selected is part of the text the list shows.
          .Publish("ItemIndex", &TListBox::ItemIndex, Shows::Text)
          .Publish("Color", &TListBox::Color, Shows::Colour, PropertyUse::NotDumped)
          .LayoutField("ParentFont", &TListBox::ParentFont)
          .Event("OnClick", &TListBox::OnClick)
          .Event("OnDblClick", &TListBox::OnDblClick)
          .Font();
  return kClass;
}
VCL_REGISTER_CLASS(TListBox)

void TButton::Click() {
  // Without an application there is no clock, listener or Dispatch, so an exception from the
  // handler goes straight to the caller.
  if (Application == nullptr) {
    if (OnClick) {
      OnClick(this);
    }
    return;
  }
  // One reading of the clock for the whole click, as the recorder writes it down.
  const TimerQueue::InputEvent event(Application->Timers());
  // The listener is told before the handler runs, and also when the button has no handler.
  if (InputListener* input = Application->InputOn(OwnerForm())) {
    input->Clicked(*this);
  }
  if (OnClick) {
    Application->Dispatch([this] { OnClick(this); });
  }
}

namespace {

void RunEvent(const TNotifyEvent& event, TObject* sender) {
  if (!event) {
    return;
  }
  if (Application != nullptr) {
    // `event` is captured by reference, so the lambda must run before this function returns.
    Application->Dispatch([&event, sender] { event(sender); });
  } else {
    event(sender);
  }
}

}  // namespace

void TListBox::Select(int index) {
  // With three lines, 0 to 2 are accepted, while 3 and -1 do nothing. So -1 cannot be used here to
  // clear the selection.
  if (index < 0 || static_cast<std::size_t>(index) >= Items.get().size()) {
    return;
  }
  // Set before the event, so that the handler reads the new line from ItemIndex. Choosing the line
  // already selected runs OnClick again.
  ItemIndex = index;
  RunEvent(OnClick, this);
}

void TListBox::Activate(int index) {
  if (index < 0 || static_cast<std::size_t>(index) >= Items.get().size()) {
    return;
  }
  ItemIndex = index;
  // Only OnDblClick runs here; OnClick is left to Select.
  RunEvent(OnDblClick, this);
}

}  // namespace vcl
