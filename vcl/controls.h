// The visual controls the game's windows are made of. Each class registers its published
// properties in controls.cpp (StaticClass), the one list of them.
#pragma once

#include <memory>

#include "vcl/component.h"
#include "vcl/property_traits.h"

namespace vcl {

class TPanel : public TControl {
 public:
  explicit TPanel(TForm* form);
  static const ComponentClass& StaticClass();
  const ComponentClass& Class() const override { return StaticClass(); }
  bool AcceptsControls() const override { return true; }

  Property<std::string> Caption{*this};
  // With a desktop theme, a panel that takes its parent's background shows that instead
  // of its own Color.
  bool ParentBackground = true;

  // The colour the panel shows: its own, or, taking its parent's background, the first own
  // colour up the chain of panels. Every backend draws a panel with this.
  TColor ShownColor() const;
};

class TLabel : public TControl {
 public:
  explicit TLabel(TForm* form);
  static const ComponentClass& StaticClass();
  const ComponentClass& Class() const override { return StaticClass(); }

  Property<std::string> Caption{*this};
  Property<bool> AutoSize{*this, true};
  Property<bool> Transparent{*this, false};
};

class TButton : public TControl {
 public:
  explicit TButton(TForm* form);
  static const ComponentClass& StaticClass();
  const ComponentClass& Class() const override { return StaticClass(); }

  Property<std::string> Caption{*this};
  TNotifyEvent OnClick;

  // What a press of the button does: runs OnClick, reporting what escapes it. The
  // application's input listener hears of it first.
  void Click();
};

// A text box. The game keeps its counters in hidden ones that never take the focus.
class TEdit : public TControl {
 public:
  explicit TEdit(TForm* form);
  static const ComponentClass& StaticClass();
  const ComponentClass& Class() const override { return StaticClass(); }

  Property<std::string> Text{*this};
};

// A list of lines, one of which may be selected.
class TListBox : public TControl {
 public:
  explicit TListBox(TForm* form);
  static const ComponentClass& StaticClass();
  const ComponentClass& Class() const override { return StaticClass(); }

  Property<TStrings> Items{*this};
  // The selected line, from 0; -1 for none.
  Property<int> ItemIndex{*this, -1};
  // The selection was changed by the user.
  TNotifyEvent OnClick;
  // A line was double-clicked (it is then the selected one).
  TNotifyEvent OnDblClick;

  // What a click on line `index` does: selects it and runs OnClick, reporting what escapes
  // it; nothing for a line that is not there.
  void Select(int index);
  // What a double click on line `index` does: selects it, then runs OnDblClick.
  void Activate(int index);
};

}  // namespace vcl
