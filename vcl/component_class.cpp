/*
 * Holds the list of registered component classes and the property table that each class carries. A
 * ComponentClass starts with a copy of its base's entries, and Add then extends or replaces them
 * by name. Find looks an entry up by name, while Describe goes the other way, from a changed
 * Property object to its entry. ClassRegistration objects fill the list that FindComponentClass
 * searches, so a lookup succeeds only after the class's registration has run.
 */
#include "vcl/component_class.h"

#include <vector>

#include "vcl/component.h"

namespace vcl {
namespace {

std::vector<const ComponentClass*>& Registered() {
  // A local static is built on first use, so registrations from different sources can run in any
  // order at program start.
  static std::vector<const ComponentClass*> classes;
  return classes;
}

// A layout that writes a font property gives the control a font of its own.
TFont& OwnFont(TControl& control) {
  // The setters made in Font() go through here, so a replay `set` of Font.Size or Font.Color
  // clears ParentFont just as a layout does.
  control.ParentFont = false;
  return control.Font;
}

}  // namespace

ComponentClass::ComponentClass(std::string_view name, const ComponentClass* base)
    : name_(name), base_(base) {
  if (base != nullptr) {
    // This is a copy, so the base must be fully defined by now; entries added to it later would
    // not appear here.
    properties_ = base->properties_;
  }
}

ComponentClass& ComponentClass::Add(PublishedProperty property) {
  for (auto& existing : properties_) {
    if (existing.name == property.name) {
      // Replacing in place keeps names unique and leaves the entry at its inherited position in
      // the list.
      existing = std::move(property);
      return *this;
    }
  }
  properties_.push_back(std::move(property));
  return *this;
}

bool ComponentClass::InheritsFrom(const ComponentClass& other) const {
  for (const ComponentClass* c = this; c != nullptr; c = c->base_) {
    // Classes are compared by address, not by name, and a class counts as inheriting from itself.
    if (c == &other) {
      return true;
    }
  }
  return false;
}

const PublishedProperty* ComponentClass::Find(std::string_view name) const {
  for (const auto& property : properties_) {
    if (property.name == name) {
      return &property;
    }
  }
  return nullptr;
}

const PublishedProperty* ComponentClass::Describe(const TComponent& component,
                                                  const PropertyBase& changed) const {
  for (const auto& property : properties_) {
    // Matches by the address of the Property object. Events, plain fields and Font.Height have no
    // propertyOf and are passed over, so a change of Font.Size is described as Font.Size. The
    // component must be of this class, as propertyOf casts by reference and throws std::bad_cast
    // otherwise.
    if (property.propertyOf && property.propertyOf(component) == &changed) {
      return &property;
    }
  }
  return nullptr;
}

ComponentClass& ComponentClass::Font() {
  // Entry leaves `shows` at Shows::Nothing, so entries that affect the display are wrapped in
  // this; Font.Charset and Font.Height are not.
  const auto shown = [](PublishedProperty entry, Shows shows) {
    entry.shows = shows;
    return entry;
  };
  Add(Entry<TControl, TFontCharset>(
      "Font.Charset", PropertyUse::LayoutOnly,
      [](const TControl& c) -> TFontCharset { return c.Font.Charset; },
      [](TControl& c, const TFontCharset& v) { OwnFont(c).Charset = v; },
      [](const TControl& c) -> const PropertyBase* { return &c.Font.Charset; }));
  Add(shown(Entry<TControl, TColor>(
                "Font.Color", PropertyUse::Dumped,
                [](const TControl& c) -> TColor { return c.Font.Color; },
                [](TControl& c, const TColor& v) { OwnFont(c).Color = v; },
                [](const TControl& c) -> const PropertyBase* { return &c.Font.Color; }),
            Shows::TextColour));
  // The height in pixels that the form designer stores; code reads and writes Font.Size.
  Add(Entry<TControl, int>(
      "Font.Height", PropertyUse::LayoutOnly,
      [](const TControl& c) -> int { return c.Font.Height(); },
      [](TControl& c, const int& v) { OwnFont(c).SetHeight(v); }, nullptr));
  Add(shown(Entry<TControl, std::string>(
                "Font.Name", PropertyUse::NotDumped,
                [](const TControl& c) -> std::string { return c.Font.Name; },
                [](TControl& c, const std::string& v) { OwnFont(c).Name = v; },
                [](const TControl& c) -> const PropertyBase* { return &c.Font.Name; }),
            Shows::Font));
  Add(shown(
      Entry<TControl, int>(
          "Font.Size", PropertyUse::Dumped, [](const TControl& c) -> int { return c.Font.Size; },
          [](TControl& c, const int& v) { OwnFont(c).Size = v; },
          [](const TControl& c) -> const PropertyBase* { return &c.Font.Size; }),
      Shows::Font));
  Add(shown(Entry<TControl, TFontStyles>(
                "Font.Style", PropertyUse::NotDumped,
                [](const TControl& c) -> TFontStyles { return c.Font.Style; },
                [](TControl& c, const TFontStyles& v) { OwnFont(c).Style = v; },
                [](const TControl& c) -> const PropertyBase* { return &c.Font.Style; }),
            Shows::Font));
  return *this;
}

const ComponentClass* FindComponentClass(std::string_view name) {
  // Names must match exactly; the first match in registration order wins.
  for (const ComponentClass* componentClass : Registered()) {
    if (componentClass->Name() == name) {
      return componentClass;
    }
  }
  return nullptr;
}

ClassRegistration::ClassRegistration(const ComponentClass& componentClass) {
  // Only the address is kept, so the class must live as long as the list is used, as the static
  // inside a StaticClass does.
  Registered().push_back(&componentClass);
}

}  // namespace vcl
