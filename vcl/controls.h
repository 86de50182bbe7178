// The visual controls the game's windows are made of.
#pragma once

#include <memory>

#include "vcl/component.h"

namespace vcl {

class TPanel : public TControl {
 public:
  explicit TPanel(TForm* form);
  static constexpr std::string_view kClassName = "TPanel";
  std::string_view ClassName() const override { return kClassName; }
  static const PropertyTable& Properties();
  const PropertyTable& PublishedProperties() const override { return Properties(); }
  bool AcceptsControls() const override { return true; }

  Property<std::string> Caption{*this, PropertyId::Caption};
  // With a desktop theme, a panel that takes its parent's background shows that instead
  // of its own Color.
  bool ParentBackground = true;
};

class TLabel : public TControl {
 public:
  explicit TLabel(TForm* form);
  static constexpr std::string_view kClassName = "TLabel";
  std::string_view ClassName() const override { return kClassName; }
  static const PropertyTable& Properties();
  const PropertyTable& PublishedProperties() const override { return Properties(); }

  Property<std::string> Caption{*this, PropertyId::Caption};
  Property<bool> AutoSize{*this, PropertyId::AutoSize, true};
  Property<bool> Transparent{*this, PropertyId::Transparent, false};
};

class TButton : public TControl {
 public:
  explicit TButton(TForm* form);
  static constexpr std::string_view kClassName = "TButton";
  std::string_view ClassName() const override { return kClassName; }
  static const PropertyTable& Properties();
  const PropertyTable& PublishedProperties() const override { return Properties(); }

  Property<std::string> Caption{*this, PropertyId::Caption};
  TNotifyEvent OnClick;

  // What a press of the button does: runs OnClick, reporting what escapes it.
  void Click();
};

// A text box. The game keeps its counters in hidden ones that never take the focus.
class TEdit : public TControl {
 public:
  explicit TEdit(TForm* form);
  static constexpr std::string_view kClassName = "TEdit";
  std::string_view ClassName() const override { return kClassName; }
  static const PropertyTable& Properties();
  const PropertyTable& PublishedProperties() const override { return Properties(); }

  Property<std::string> Text{*this, PropertyId::Text};
};

}  // namespace vcl
