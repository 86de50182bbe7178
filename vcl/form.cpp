/*
 * Turns a parsed layout into a form's live components, then shows, hides and closes the window
 * through the application. A form class first registers its fields and handlers; LoadLayout then
 * lets LayoutBuilder walk the object tree, creating each component under its parent, filling the
 * matching field and applying the properties. A mismatch between layout and form class raises
 * ELayoutError with the resource name and line. Inherited fonts, alignment and the Loaded calls
 * wait until the whole tree exists.
 */
#include "vcl/form.h"

#include <array>

#include "vcl/application.h"
#include "vcl/component_class.h"
#include "vcl/exception.h"

namespace vcl {

// Builds a form's components from its parsed layout and binds them to the form.
class LayoutBuilder {
 public:
  LayoutBuilder(TForm& form, const LayoutResource& resource) : form_(form), resource_(resource) {}

  void Build(const LayoutObject& root) {
    if (root.className != form_.ClassName()) {
      Fail(root.line, "the layout is of class '" + root.className + "', the form is '" +
                          std::string(form_.ClassName()) + "'");
    }
    // Named before the children, since Create rejects a child that carries the form's own name.
    form_.Name = root.name;
    Apply(form_, root);
    for (const LayoutObject& child : root.children) {
      Create(child, form_);
    }
    // Bind catches a component without a field; this catches the reverse, a field that no
    // component filled, which would otherwise stay null.
    for (const auto& [name, slot] : form_.fields_) {
      if (!slot.bound) {
        Fail(root.line, "field '" + name + "' of " + std::string(form_.ClassName()) +
                            " has no component in the layout");
      }
    }
    // Runs once the properties are applied, because it reads each control's ParentFont and its
    // container's font.
    TakeParentFonts(form_);
    AlignControls(form_, form_.ClientWidth, form_.ClientHeight);
  }

 private:
  [[noreturn]] void Fail(int line, const std::string& reason) const {
    throw ELayoutError(std::string(resource_.name) + ":" + std::to_string(line) + ": " + reason);
  }

  void Create(const LayoutObject& object, TComponent& parent) {
    const ComponentClass* componentClass = FindComponentClass(object.className);
    if (componentClass == nullptr) {
      Fail(object.line, "unknown class '" + object.className + "'");
    }
    // Names are unique across the whole form, not just within one parent, because fields are bound
    // by name alone.
    if (object.name == form_.Name || form_.FindComponent(object.name) != nullptr) {
      Fail(object.line, "a second component named '" + object.name + "'");
    }
    auto* parentControl = dynamic_cast<TControl*>(&parent);
    std::unique_ptr<TComponent> owned = componentClass->Create(&form_);
    TComponent& component = *owned;
    component.Name = object.name;
    if (auto* control = dynamic_cast<TControl*>(&component)) {
      if (parentControl == nullptr || !parentControl->AcceptsControls()) {
        Fail(object.line, std::string(parent.ClassName()) + " '" + parent.Name +
                              "' cannot hold the control '" + object.name + "'");
      }
      parentControl->InsertControl(*control);
    }
    // Stored before its children are created, so the list has parents ahead of children. The
    // reference stays good because only the owning pointer moves.
    form_.components_.push_back(std::move(owned));
    Bind(object, component);
    Apply(component, object);
    for (const LayoutObject& child : object.children) {
      Create(child, component);
    }
  }

  void Bind(const LayoutObject& object, TComponent& component) {
    const auto slot = form_.fields_.find(object.name);
    if (slot == form_.fields_.end()) {
      Fail(object.line,
           "'" + object.name + "' has no published field in " + std::string(form_.ClassName()));
    }
    // The slot does a dynamic_cast, so a component of a derived class fits a field of its base;
    // className serves only the message.
    if (!slot->second.bind(&component)) {
      Fail(object.line, "field '" + object.name + "' of " + std::string(form_.ClassName()) +
                            " is a " + slot->second.className + ", the layout makes it a " +
                            object.className);
    }
    slot->second.bound = true;
  }

  // Serves the form and its components alike: Class() picks the published table, and properties
  // are set in layout order, up to the first one that fails.
  void Apply(TComponent& component, const LayoutObject& object) {
    const ComponentClass& componentClass = component.Class();
    for (const LayoutProperty& line : object.properties) {
      const PublishedProperty* property = componentClass.Find(line.name);
      if (property == nullptr) {
        Fail(line.line,
             std::string(component.ClassName()) + " has no property '" + line.name + "'");
      }
      if (property->isEvent) {
        property->bindEvent(component, Handler(*property, line));
      } else if (!property->setFromLayout(component, line.value)) {
        Fail(line.line, std::string(component.ClassName()) + "." + property->name + " takes " +
                            property->layoutExpects + ", not " + DescribeLayoutValue(line.value));
      }
    }
  }

  // An event value must be a bare identifier, so OnClick = 'x' fails as a string before any
  // lookup.
  TNotifyEvent Handler(const PublishedProperty& property, const LayoutProperty& line) const {
    if (line.value.kind != LayoutValue::Kind::Identifier) {
      Fail(line.line, property.name + " names a handler, not " + DescribeLayoutValue(line.value));
    }
    const auto handler = form_.handlers_.find(line.value.text);
    if (handler == form_.handlers_.end()) {
      Fail(line.line, std::string(form_.ClassName()) + " has no handler '" + line.value.text +
                          "' for " + property.name);
    }
    return handler->second;
  }

  // Works from the top down, so a font passes through several levels: a child takes its
  // container's font before its own children look at it. A child with ParentFont off keeps its
  // font and offers that to its children.
  static void TakeParentFonts(TControl& container) {
    for (TControl* child : container.Controls()) {
      if (child->ParentFont) {
        child->Font.Assign(container.Font);
      }
      TakeParentFonts(*child);
    }
  }

  TForm& form_;
  const LayoutResource& resource_;
};

// A form starts hidden until Show; the owner argument has no effect.
TForm::TForm(TComponent* /*owner*/) : TControl(this) {
  Visible = false;
}

TForm::~TForm() = default;

std::span<const std::pair<std::string_view, TPosition>> Identifiers(TPosition /*type*/) {
  static constexpr std::array<std::pair<std::string_view, TPosition>, 3> kNames{{
      {"poDesigned", TPosition::poDesigned},
      {"poScreenCenter", TPosition::poScreenCenter},
      {"poMainFormCenter", TPosition::poMainFormCenter},
  }};
  return kNames;
}

// A form's own properties never show in the dump: it shows only whether the window is visible.
const ComponentClass& TForm::StaticClass() {
  static const ComponentClass kClass =
      ComponentClass::Define<TForm>("TForm", nullptr)
          .Publish("Left", &TForm::Left, Shows::Move, PropertyUse::NotDumped)
          .Publish("Top", &TForm::Top, Shows::Move, PropertyUse::NotDumped)
          .Publish("Caption", &TForm::Caption, Shows::Text, PropertyUse::NotDumped)
          .LayoutField("ClientWidth", &TForm::ClientWidth)
          .LayoutField("ClientHeight", &TForm::ClientHeight)
          .Publish("Color", &TForm::Color, Shows::Colour, PropertyUse::NotDumped)
          .LayoutField("Position", &TForm::Position)
          .LayoutField("PixelsPerInch", &TForm::PixelsPerInch)
          .Font()
          .LayoutField("Constraints.MinWidth", &TForm::Constraints, &TSizeConstraints::MinWidth)
          .LayoutField("Constraints.MaxWidth", &TForm::Constraints, &TSizeConstraints::MaxWidth)
          .LayoutField("Constraints.MinHeight", &TForm::Constraints, &TSizeConstraints::MinHeight)
          .LayoutField("Constraints.MaxHeight", &TForm::Constraints, &TSizeConstraints::MaxHeight);
  return kClass;
}

// loaded_ is set before the Loaded calls, so a component can already see IsLoaded() as true, with
// its siblings created and bound. If Build throws, neither step happens.
void TForm::LoadLayout(const LayoutResource& resource) {
  LayoutBuilder(*this, resource).Build(ParseLayout(resource));
  loaded_ = true;
  for (const auto& component : components_) {
    component->Loaded();
  }
}

TComponent* TForm::FindComponent(std::string_view name) const {
  for (const auto& component : components_) {
    if (component->Name == name) {
      return component.get();
    }
  }
  return nullptr;
}

void TForm::PublishField(std::string_view name, std::string_view className,
                         std::function<bool(TComponent*)> bind) {
  fields_.emplace(std::string(name), FieldSlot{std::string(className), std::move(bind)});
}

// Visible changes before the application is told, and FormShown is called only on a real change; a
// form already visible is just brought forward.
void TForm::Show() {
  if (!Visible) {
    Visible = true;
    if (Application != nullptr) {
      Application->FormShown(*this);
    }
  } else if (Application != nullptr) {
    Application->BringToFront(*this);
  }
}

void TForm::Hide() {
  if (Visible) {
    Visible = false;
    if (Application != nullptr) {
      Application->FormHidden(*this);
    }
  }
}

// Only the main form asks the application to terminate; without an application, closing just
// hides.
void TForm::Close() {
  if (Application != nullptr && Application->MainForm() == this) {
    Application->Terminate();
  } else {
    Hide();
  }
}

}  // namespace vcl
