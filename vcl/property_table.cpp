/*
 * Keeps the name-to-property entries through which components are read and written by name, and
 * the list of classes that can be created by name. The entries made here hold closures that cast
 * the TComponent without a check, so a table fits only components of the class it was registered
 * for or of classes derived from it. Values cross as a PropertyValue, and a writer's std::get
 * throws std::bad_variant_access when handed another alternative than its own.
 */
#include "vcl/property_table.h"

#include <array>

#include "vcl/controls.h"
#include "vcl/timer.h"

namespace vcl {

// Names match exactly, case included. The result points into properties_, so a later Add that
// appends to the same table can leave it dangling.
const PublishedProperty* PropertyTable::Find(std::string_view name) const {
  for (const auto& property : properties_) {
    if (property.name == name) {
      return &property;
    }
  }
  return nullptr;
}

// Keeps names unique: adding a name again, say in a table begun with Extending, replaces the entry
// in place, so it keeps its position in All().
PropertyTable& PropertyTable::Add(PublishedProperty property) {
  for (auto& existing : properties_) {
    if (existing.name == property.name) {
      existing = std::move(property);
      return *this;
    }
  }
  properties_.push_back(std::move(property));
  return *this;
}

PropertyTable& PropertyTable::Font() {
  // Writers reach the font through this accessor, which clears ParentFont first, even when the
  // value written equals the old one. Readers use constFont, so that looking at a font leaves
  // ParentFont as it was.
  auto font = [](TComponent& c) -> TFont& {
    auto& control = static_cast<TControl&>(c);
    control.ParentFont = false;
    return control.Font;
  };
  auto constFont = [](const TComponent& c) -> const TFont& {
    return static_cast<const TControl&>(c).Font;
  };
  // The closures take copies of both accessors, because they outlive this call.
  Add({"Font.Charset",
       PropertyType::Enumeration,
       {{"ANSI_CHARSET", ANSI_CHARSET},
        {"DEFAULT_CHARSET", DEFAULT_CHARSET},
        {"SHIFTJIS_CHARSET", SHIFTJIS_CHARSET}},
       [=](const TComponent& c) -> PropertyValue { return std::int64_t{constFont(c).Charset}; },
       [=](TComponent& c, const PropertyValue& v) {
         font(c).Charset = static_cast<int>(std::get<std::int64_t>(v));
       },
       {}});
  Add({"Font.Color",
       PropertyType::Color,
       {},
       [=](const TComponent& c) -> PropertyValue { return constFont(c).Color.get(); },
       [=](TComponent& c, const PropertyValue& v) { font(c).Color = std::get<TColor>(v); },
       {}});
  Add({"Font.Height",
       PropertyType::Integer,
       {},
       [=](const TComponent& c) -> PropertyValue { return std::int64_t{constFont(c).Height()}; },
       [=](TComponent& c, const PropertyValue& v) {
         font(c).SetHeight(static_cast<int>(std::get<std::int64_t>(v)));
       },
       {}});
  Add({"Font.Name",
       PropertyType::Text,
       {},
       [=](const TComponent& c) -> PropertyValue { return constFont(c).Name.get(); },
       [=](TComponent& c, const PropertyValue& v) { font(c).Name = std::get<std::string>(v); },
       {}});
  Add({"Font.Size",
       PropertyType::Integer,
       {},
       [=](const TComponent& c) -> PropertyValue { return std::int64_t{constFont(c).Size}; },
       [=](TComponent& c, const PropertyValue& v) {
         font(c).Size = static_cast<int>(std::get<std::int64_t>(v));
       },
       {}});
  Add({"Font.Style",
       PropertyType::FontStyles,
       {},
       [=](const TComponent& c) -> PropertyValue { return constFont(c).Style.get(); },
       [=](TComponent& c, const PropertyValue& v) { font(c).Style = std::get<TFontStyles>(v); },
       {}});
  return *this;
}

// The list is built on the first call and lives until the program ends, so the returned pointer
// stays valid. Other names give null.
const ComponentClass* FindComponentClass(std::string_view name) {
  static const std::array<ComponentClass, 5> kClasses{{
      {TPanel::kClassName, [](TForm* f) { return std::make_unique<TPanel>(f); }},
      {TLabel::kClassName, [](TForm* f) { return std::make_unique<TLabel>(f); }},
      {TButton::kClassName, [](TForm* f) { return std::make_unique<TButton>(f); }},
      {TEdit::kClassName, [](TForm* f) { return std::make_unique<TEdit>(f); }},
      {TTimer::kClassName, [](TForm* f) { return std::make_unique<TTimer>(f); }},
  }};
  for (const auto& componentClass : kClasses) {
    if (componentClass.name == name) {
      return &componentClass;
    }
  }
  return nullptr;
}

}  // namespace vcl
