// The published properties of a component class, one registration line each: the name the
// layouts (and the replay tool) use, the kind of value, and how to read and write it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "vcl/component.h"
#include "vcl/font.h"
#include "vcl/property.h"

namespace vcl {

enum class PropertyType : std::uint8_t {
  Boolean,      // bool
  Integer,      // std::int64_t within the signed 32-bit range
  Cardinal,     // std::int64_t from 0 to 4294967295
  Color,        // TColor
  Text,         // std::string
  FontStyles,   // TFontStyles
  Enumeration,  // std::int64_t, named by the property's identifiers
  Event,        // the name of a handler of the form
};

using PropertyValue = std::variant<bool, std::int64_t, TColor, std::string, TFontStyles>;

struct PublishedProperty {
  std::string name;
  PropertyType type;
  std::vector<std::pair<std::string, int>> identifiers;  // for Enumeration
  std::function<PropertyValue(const TComponent&)> read;
  std::function<void(TComponent&, const PropertyValue&)> write;
  std::function<void(TComponent&, TNotifyEvent)> bindEvent;  // for Event
};

class PropertyTable {
 public:
  PropertyTable() = default;
  // A table that starts with every property of the base class.
  static PropertyTable Extending(const PropertyTable& base) { return base; }

  const PublishedProperty* Find(std::string_view name) const;
  const std::vector<PublishedProperty>& All() const { return properties_; }

  template <class C>
  PropertyTable& Boolean(std::string name, Property<bool> C::*member) {
    return Add(
        {std::move(name),
         PropertyType::Boolean,
         {},
         [member](const TComponent& c) -> PropertyValue { return Of<C>(c).*member; },
         [member](TComponent& c, const PropertyValue& v) { Of<C>(c).*member = std::get<bool>(v); },
         {}});
  }
  template <class C>
  PropertyTable& Integer(std::string name, Property<int> C::*member) {
    return Add(
        {std::move(name),
         PropertyType::Integer,
         {},
         [member](const TComponent& c) -> PropertyValue { return std::int64_t{Of<C>(c).*member}; },
         [member](TComponent& c, const PropertyValue& v) {
           Of<C>(c).*member = static_cast<int>(std::get<std::int64_t>(v));
         },
         {}});
  }
  template <class C>
  PropertyTable& Cardinal(std::string name, Property<std::uint32_t> C::*member) {
    return Add({std::move(name),
                PropertyType::Cardinal,
                {},
                [member](const TComponent& c) -> PropertyValue {
                  return std::int64_t{(Of<C>(c).*member).get()};
                },
                [member](TComponent& c, const PropertyValue& v) {
                  Of<C>(c).*member = static_cast<std::uint32_t>(std::get<std::int64_t>(v));
                },
                {}});
  }
  template <class C>
  PropertyTable& Color(std::string name, Property<TColor> C::*member) {
    return Add({std::move(name),
                PropertyType::Color,
                {},
                [member](const TComponent& c) -> PropertyValue { return Of<C>(c).*member; },
                [member](TComponent& c, const PropertyValue& v) {
                  Of<C>(c).*member = std::get<TColor>(v);
                },
                {}});
  }
  template <class C>
  PropertyTable& Text(std::string name, Property<std::string> C::*member) {
    return Add({std::move(name),
                PropertyType::Text,
                {},
                [member](const TComponent& c) -> PropertyValue { return Of<C>(c).*member; },
                [member](TComponent& c, const PropertyValue& v) {
                  Of<C>(c).*member = std::get<std::string>(v);
                },
                {}});
  }
  // A plain field that only the layout sets.
  template <class C, class T>
  PropertyTable& Field(std::string name, PropertyType type, T C::*member,
                       std::vector<std::pair<std::string, int>> identifiers = {}) {
    return Add({std::move(name),
                type,
                std::move(identifiers),
                [member](const TComponent& c) -> PropertyValue { return Wrap(Of<C>(c).*member); },
                [member](TComponent& c, const PropertyValue& v) { Unwrap(v, Of<C>(c).*member); },
                {}});
  }
  template <class C>
  PropertyTable& Event(std::string name, TNotifyEvent C::*member) {
    return Add(
        {std::move(name),
         PropertyType::Event,
         {},
         {},
         {},
         [member](TComponent& c, TNotifyEvent handler) { Of<C>(c).*member = std::move(handler); }});
  }
  // Font.Charset, Font.Color, Font.Height, Font.Name, Font.Size, Font.Style of a control;
  // writing any of them from a layout gives the control a font of its own.
  PropertyTable& Font();

  PropertyTable& Add(PublishedProperty property);

 private:
  template <class C>
  static C& Of(TComponent& c) {
    return static_cast<C&>(c);
  }
  template <class C>
  static const C& Of(const TComponent& c) {
    return static_cast<const C&>(c);
  }
  static PropertyValue Wrap(bool v) { return v; }
  static PropertyValue Wrap(int v) { return std::int64_t{v}; }
  template <class E>
  static PropertyValue Wrap(E v) {
    return static_cast<std::int64_t>(v);
  }
  static void Unwrap(const PropertyValue& v, bool& out) { out = std::get<bool>(v); }
  static void Unwrap(const PropertyValue& v, int& out) {
    out = static_cast<int>(std::get<std::int64_t>(v));
  }
  template <class E>
  static void Unwrap(const PropertyValue& v, E& out) {
    out = static_cast<E>(std::get<std::int64_t>(v));
  }

  std::vector<PublishedProperty> properties_;
};

// The component classes a layout may name, besides the form classes themselves.
struct ComponentClass {
  std::string_view name;
  std::function<std::unique_ptr<TComponent>(TForm*)> create;
};
const ComponentClass* FindComponentClass(std::string_view name);

}  // namespace vcl
