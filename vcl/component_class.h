// The registration of a component class: its name, the class whose published properties it
// extends, how a layout creates one, and its published properties, one line each. That
// registration is the only list of them: the layout reader, the replay tool's `set` and dump
// and the tests all read it. A property's kind follows from its C++ type (PropertyTraits<T>).
//
//   const ComponentClass& TLabel::StaticClass() {
//     static const ComponentClass kClass = ComponentClass::Define<TLabel>("TLabel",
//     &TControl::StaticClass())
//         .Publish("Caption", &TLabel::Caption, Shows::Text)
//         .Publish("AutoSize", &TLabel::AutoSize, Shows::Fit, PropertyUse::NotDumped)
//         .LayoutField("ParentColor", &TLabel::ParentColor);
//     return kClass;
//   }
//   VCL_REGISTER_CLASS(TLabel);  // layouts may name it
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "vcl/component.h"
#include "vcl/property_traits.h"

namespace vcl {

// What a change to a published property means on screen, as its registration line says. A
// backend's peers act on this (vcl/show/changes.h), never on the property's name.
enum class Shows : std::uint8_t {
  Nothing,     // nothing shows it: state only (a timer's, a hidden edit's)
  Visibility,  // shown or hidden
  Move,        // moves; its size and looks stay (Left, Top)
  Resize,      // takes another size (Width, Height)
  Fit,         // whether it takes the size of its text (AutoSize)
  Text,        // the text it shows (Caption)
  Colour,      // its colour, which the controls in it that take their container's show too
  Font,        // the text's face, size or style: the text may take another size
  TextColour,  // the text's colour
};

// Who reads a property besides the layout, as its registration line says.
enum class PropertyUse : std::uint8_t {
  Dumped,      // code, the dump, and the replay tool's `set`
  NotDumped,   // code only: the dump leaves it out, `set` cannot write it
  LayoutOnly,  // nothing after loading: a plain field, or a value nothing keeps
};

struct PublishedProperty {
  // A replay `set` checked in advance: the write it stands for.
  using Write = std::function<void(TComponent&)>;
  // Reads one component's value in the dump's notation.
  using Reader = std::function<std::string()>;

  std::string name;
  PropertyUse use = PropertyUse::Dumped;
  Shows shows = Shows::Nothing;
  bool isEvent = false;
  std::string layoutExpects;       // for messages: "True or False"
  std::string_view scriptExpects;  // for messages: "true or false"

  // False when the layout's value does not fit.
  std::function<bool(TComponent&, const LayoutValue&)> setFromLayout;
  // Nothing when the text does not fit.
  std::function<std::optional<Write>(std::string_view text)> fromScript;
  // Empty for an event, and for a value nothing keeps.
  std::function<Reader(const TComponent&)> readerFor;
  // The Property object behind the entry, if there is one.
  std::function<const PropertyBase*(const TComponent&)> propertyOf;
  std::function<void(TComponent&, const TNotifyEvent&)> bindEvent;  // events only

  bool Dumped() const { return use == PropertyUse::Dumped && !isEvent && readerFor; }
  bool Readable() const { return static_cast<bool>(readerFor); }
  std::string DumpText(const TComponent& component) const { return readerFor(component)(); }
};

class ComponentClass {
 public:
  // A class named `name` with every published property of `base` (none for nullptr).
  template <class C>
  static ComponentClass Define(std::string_view name, const ComponentClass* base) {
    ComponentClass defined(name, base);
    if constexpr (!std::is_abstract_v<C> && std::is_constructible_v<C, TForm*>) {
      defined.create_ = [](TForm* form) -> std::unique_ptr<TComponent> {
        return std::make_unique<C>(form);
      };
    }
    return defined;
  }

  // A published Property<T> member, and what a change to it shows.
  template <class C, class T>
  ComponentClass& Publish(std::string name, Property<T> C::*member, Shows shows,
                          PropertyUse use = PropertyUse::Dumped) {
    PublishedProperty entry = Entry<C, T>(
        std::move(name), use, [member](const C& c) -> T { return (c.*member).get(); },
        [member](C& c, const T& value) { c.*member = value; },
        [member](const C& c) -> const PropertyBase* { return &(c.*member); });
    entry.shows = shows;
    return Add(std::move(entry));
  }
  // A plain field that only the layout sets.
  template <class C, class T>
  ComponentClass& LayoutField(std::string name, T C::*member) {
    return Add(Entry<C, T>(
        std::move(name), PropertyUse::LayoutOnly, [member](const C& c) -> T { return c.*member; },
        [member](C& c, const T& value) { c.*member = value; }, nullptr));
  }
  // A plain field of a part of the class that only the layout sets ("Constraints.MinWidth").
  template <class C, class Part, class T>
  ComponentClass& LayoutField(std::string name, Part C::*part, T Part::*member) {
    return Add(Entry<C, T>(
        std::move(name), PropertyUse::LayoutOnly,
        [part, member](const C& c) -> T { return (c.*part).*member; },
        [part, member](C& c, const T& value) { (c.*part).*member = value; }, nullptr));
  }
  // A value of type T that a layout may carry and nothing keeps (where the form designer
  // placed a component that does not show).
  template <class T>
  ComponentClass& Ignored(std::string name) {
    PublishedProperty entry;
    entry.name = std::move(name);
    entry.use = PropertyUse::LayoutOnly;
    entry.layoutExpects = PropertyTraits<T>::LayoutExpects();
    entry.scriptExpects = PropertyTraits<T>::ScriptExpects();
    entry.setFromLayout = [](TComponent&, const LayoutValue& value) {
      return PropertyTraits<T>::FromLayout(value).has_value();
    };
    entry.fromScript = [](std::string_view) { return std::optional<PublishedProperty::Write>(); };
    return Add(std::move(entry));
  }
  template <class C>
  ComponentClass& Event(std::string name, TNotifyEvent C::*member) {
    PublishedProperty entry;
    entry.name = std::move(name);
    entry.isEvent = true;
    entry.bindEvent = [member](TComponent& c, const TNotifyEvent& handler) {
      dynamic_cast<C&>(c).*member = handler;
    };
    return Add(std::move(entry));
  }
  // Font.Charset, Font.Color, Font.Height, Font.Name, Font.Size, Font.Style of a control, with
  // Font.Color and Font.Size in the dump; a layout that writes any of them gives the control a
  // font of its own.
  ComponentClass& Font();

  std::string_view Name() const { return name_; }
  const ComponentClass* Base() const { return base_; }
  bool InheritsFrom(const ComponentClass& other) const;
  const PublishedProperty* Find(std::string_view name) const;
  const std::vector<PublishedProperty>& Properties() const { return properties_; }
  // The name of the property of `component` that `changed` is, or nothing.
  const PublishedProperty* Describe(const TComponent& component, const PropertyBase& changed) const;

  // Whether a layout can make one, and making one for `form`.
  bool Creatable() const { return static_cast<bool>(create_); }
  std::unique_ptr<TComponent> Create(TForm* form) const { return create_(form); }

 private:
  ComponentClass(std::string_view name, const ComponentClass* base);
  ComponentClass& Add(PublishedProperty property);

  template <class C, class T, class Get, class Set, class Find>
  static PublishedProperty Entry(std::string name, PropertyUse use, Get get, Set set,
                                 Find property) {
    using Traits = PropertyTraits<T>;
    PublishedProperty entry;
    entry.name = std::move(name);
    entry.use = use;
    entry.layoutExpects = Traits::LayoutExpects();
    entry.scriptExpects = Traits::ScriptExpects();
    entry.setFromLayout = [set](TComponent& c, const LayoutValue& value) {
      std::optional<T> converted = Traits::FromLayout(value);
      if (converted) {
        set(dynamic_cast<C&>(c), *converted);
      }
      return converted.has_value();
    };
    entry.fromScript = [set](std::string_view text) -> std::optional<PublishedProperty::Write> {
      std::optional<T> converted = Traits::FromScript(text);
      if (!converted) {
        return std::nullopt;
      }
      return PublishedProperty::Write(
          [set, value = std::move(*converted)](TComponent& c) { set(dynamic_cast<C&>(c), value); });
    };
    entry.readerFor = [get](const TComponent& c) -> PublishedProperty::Reader {
      const C& typed = dynamic_cast<const C&>(c);
      return [get, &typed] { return Traits::ToDump(get(typed)); };
    };
    bool hasProperty = !std::is_null_pointer_v<Find>;
    if constexpr (std::is_pointer_v<Find>) {
      hasProperty = property != nullptr;
    }
    if constexpr (!std::is_null_pointer_v<Find>) {
      if (hasProperty) {
        entry.propertyOf = [property](const TComponent& c) -> const PropertyBase* {
          return property(dynamic_cast<const C&>(c));
        };
      }
    }
    return entry;
  }

  std::string_view name_;
  const ComponentClass* base_;
  std::function<std::unique_ptr<TComponent>(TForm*)> create_;
  std::vector<PublishedProperty> properties_;
};

// The component classes a layout may name (the form classes aside): those registered with
// VCL_REGISTER_CLASS. A class's source is part of the program once a form declares a field of
// that class, and its registration runs with the program's start.
const ComponentClass* FindComponentClass(std::string_view name);

class ClassRegistration {
 public:
  explicit ClassRegistration(const ComponentClass& componentClass);
};

}  // namespace vcl

#define VCL_REGISTER_CLASS(Class)                                            \
  namespace {                                                                \
  const ::vcl::ClassRegistration kRegistration##Class{Class::StaticClass()}; \
  }
