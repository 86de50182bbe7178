#include "vcl/form.h"

#include <limits>

#include "vcl/application.h"
#include "vcl/exception.h"
#include "vcl/property_table.h"
#include "vcl/timer.h"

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
    form_.Name = root.name;
    Apply(form_, root);
    for (const LayoutObject& child : root.children) {
      Create(child, form_);
    }
    for (const auto& [name, slot] : form_.fields_) {
      if (!slot.bound) {
        Fail(root.line, "field '" + name + "' of " + std::string(form_.ClassName()) +
                            " has no component in the layout");
      }
    }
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
    if (object.name == form_.Name || form_.FindComponent(object.name) != nullptr) {
      Fail(object.line, "a second component named '" + object.name + "'");
    }
    auto* parentControl = dynamic_cast<TControl*>(&parent);
    std::unique_ptr<TComponent> owned = componentClass->create(&form_);
    TComponent& component = *owned;
    component.Name = object.name;
    if (auto* control = dynamic_cast<TControl*>(&component)) {
      if (parentControl == nullptr || !parentControl->AcceptsControls()) {
        Fail(object.line, std::string(parent.ClassName()) + " '" + parent.Name +
                              "' cannot hold the control '" + object.name + "'");
      }
      parentControl->InsertControl(*control);
    }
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
    if (!slot->second.bind(&component)) {
      Fail(object.line, "field '" + object.name + "' of " + std::string(form_.ClassName()) +
                            " is a " + slot->second.className + ", the layout makes it a " +
                            object.className);
    }
    slot->second.bound = true;
  }

  void Apply(TComponent& component, const LayoutObject& object) {
    const PropertyTable& table = component.PublishedProperties();
    for (const LayoutProperty& line : object.properties) {
      const PublishedProperty* property = table.Find(line.name);
      if (property == nullptr) {
        Fail(line.line,
             std::string(component.ClassName()) + " has no property '" + line.name + "'");
      }
      if (property->type == PropertyType::Event) {
        property->bindEvent(component, Handler(*property, line));
      } else {
        property->write(component, Convert(component, *property, line));
      }
    }
  }

  [[noreturn]] void Wrong(const TComponent& component, const PublishedProperty& property,
                          const LayoutProperty& line, const std::string& expected) const {
    Fail(line.line, std::string(component.ClassName()) + "." + property.name + " takes " +
                        expected + ", not " + DescribeLayoutValue(line.value));
  }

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

  PropertyValue Convert(const TComponent& component, const PublishedProperty& property,
                        const LayoutProperty& line) const {
    const LayoutValue& value = line.value;
    using Kind = LayoutValue::Kind;
    switch (property.type) {
      case PropertyType::Boolean:
        if (value.kind == Kind::Identifier && (value.text == "True" || value.text == "False")) {
          return value.text == "True";
        }
        Wrong(component, property, line, "True or False");
      case PropertyType::Integer:
        if (value.kind == Kind::Integer && value.integer >= std::numeric_limits<int>::min() &&
            value.integer <= std::numeric_limits<int>::max()) {
          return value.integer;
        }
        Wrong(component, property, line, "a whole number");
      case PropertyType::Cardinal:
        if (value.kind == Kind::Integer && value.integer >= 0 && value.integer <= 0xFFFFFFFFll) {
          return value.integer;
        }
        Wrong(component, property, line, "a whole number from 0 to 4294967295");
      case PropertyType::Color:
        if (value.kind == Kind::Identifier) {
          if (auto color = ColorFromName(value.text)) {
            return *color;
          }
        } else if (value.kind == Kind::Integer && value.integer >= 0 && value.integer <= 0xFFFFFF) {
          return static_cast<TColor>(value.integer);
        }
        Wrong(component, property, line, "a colour");
      case PropertyType::Text:
        if (value.kind == Kind::String) {
          return value.text;
        }
        Wrong(component, property, line, "a quoted string");
      case PropertyType::FontStyles:
        if (value.kind == Kind::Set) {
          TFontStyles styles;
          for (const std::string& item : value.items) {
            static const std::pair<std::string_view, TFontStyle> kStyles[] = {
                {"fsBold", fsBold},
                {"fsItalic", fsItalic},
                {"fsUnderline", fsUnderline},
                {"fsStrikeOut", fsStrikeOut}};
            bool known = false;
            for (const auto& [name, style] : kStyles) {
              if (item == name) {
                styles.bits |= style;
                known = true;
              }
            }
            if (!known) {
              Wrong(component, property, line, "a set of font styles");
            }
          }
          return styles;
        }
        Wrong(component, property, line, "a set of font styles");
      case PropertyType::Enumeration:
        if (value.kind == Kind::Identifier) {
          for (const auto& [name, number] : property.identifiers) {
            if (name == value.text) {
              return std::int64_t{number};
            }
          }
        }
        {
          std::string names;
          for (const auto& identifier : property.identifiers) {
            names += (names.empty() ? "" : ", ") + identifier.first;
          }
          Wrong(component, property, line, "one of " + names);
        }
      case PropertyType::Event:
        break;
    }
    Wrong(component, property, line, "a value");
  }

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

TForm::TForm(TComponent* /*owner*/) : TControl(this) {
  Visible = false;
}

TForm::~TForm() = default;

const PropertyTable& TForm::Properties() {
  static const PropertyTable table = [] {
    PropertyTable t;
    t.Integer("Left", &TForm::Left)
        .Integer("Top", &TForm::Top)
        .Text("Caption", &TForm::Caption)
        .Field("ClientWidth", PropertyType::Integer, &TForm::ClientWidth)
        .Field("ClientHeight", PropertyType::Integer, &TForm::ClientHeight)
        .Color("Color", &TForm::Color)
        .Field("Position", PropertyType::Enumeration, &TForm::Position,
               {{"poDesigned", static_cast<int>(TPosition::poDesigned)},
                {"poScreenCenter", static_cast<int>(TPosition::poScreenCenter)},
                {"poMainFormCenter", static_cast<int>(TPosition::poMainFormCenter)}})
        .Field("PixelsPerInch", PropertyType::Integer, &TForm::PixelsPerInch)
        .Font();
    auto constraint = [&t](std::string name, int TSizeConstraints::*member) {
      t.Add({std::move(name),
             PropertyType::Integer,
             {},
             [member](const TComponent& c) -> PropertyValue {
               return std::int64_t{static_cast<const TForm&>(c).Constraints.*member};
             },
             [member](TComponent& c, const PropertyValue& v) {
               static_cast<TForm&>(c).Constraints.*member =
                   static_cast<int>(std::get<std::int64_t>(v));
             },
             {}});
    };
    constraint("Constraints.MinWidth", &TSizeConstraints::MinWidth);
    constraint("Constraints.MaxWidth", &TSizeConstraints::MaxWidth);
    constraint("Constraints.MinHeight", &TSizeConstraints::MinHeight);
    constraint("Constraints.MaxHeight", &TSizeConstraints::MaxHeight);
    return t;
  }();
  return table;
}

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

void TForm::Close() {
  if (Application != nullptr && Application->MainForm() == this) {
    Application->Terminate();
  } else {
    Hide();
  }
}

}  // namespace vcl
