// A window. Its contents come from its layout resource; the form class declares the
// components it uses as published fields and its event handlers by name, and loading the
// layout binds both, checking each way.
#pragma once

#include <initializer_list>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vcl/component.h"
#include "vcl/component_class.h"
#include "vcl/keyboard.h"
#include "vcl/layout.h"

namespace vcl {

enum class TPosition : std::uint8_t { poDesigned, poScreenCenter, poMainFormCenter };
std::span<const std::pair<std::string_view, TPosition>> Identifiers(TPosition);

struct TSizeConstraints {
  int MinWidth = 0;
  int MaxWidth = 0;
  int MinHeight = 0;
  int MaxHeight = 0;
};

class TForm : public TControl {
 public:
  explicit TForm(TComponent* owner);
  ~TForm() override;
  // Every form class publishes what TForm does; its own name comes from ClassName().
  static const ComponentClass& StaticClass();
  const ComponentClass& Class() const override { return StaticClass(); }
  bool AcceptsControls() const override { return true; }

  Property<std::string> Caption{*this};
  int ClientWidth = 0;
  int ClientHeight = 0;
  TPosition Position = TPosition::poDesigned;
  TSizeConstraints Constraints;
  int PixelsPerInch = 96;
  // Keys that click the form's buttons whatever control has the focus.
  TKeyBindings Keys;

  // Makes the window visible and brings it to the front.
  void Show();
  // Hides the window; for the main form, ends the program.
  void Close();
  void Hide();

  bool IsLoaded() const { return loaded_; }
  // A form the program keeps beside its own windows (TApplication::CreateOuterForm): never
  // the front form, the main form or one of Forms().
  bool IsOuter() const { return outer_; }
  // Every component of the layout (the form aside), in the order the layout lists them.
  const std::vector<std::unique_ptr<TComponent>>& Components() const { return components_; }
  TComponent* FindComponent(std::string_view name) const;

  // Used by Published<T> while the form is being constructed.
  void PublishField(std::string_view name, std::string_view className,
                    std::function<bool(TComponent*)> bind);

 protected:
  template <class F>
  using Handler = void (F::*)(TObject* sender);

  // Names the form's event handlers for its layout's On... properties.
  template <class F>
  void PublishHandlers(std::initializer_list<std::pair<std::string_view, Handler<F>>> handlers) {
    F* self = static_cast<F*>(this);
    for (const auto& handler : handlers) {
      // A named copy: clang 14 cannot yet capture a structured binding in a lambda.
      Handler<F> method = handler.second;
      handlers_.emplace(std::string(handler.first),
                        [self, method](TObject* sender) { (self->*method)(sender); });
    }
  }

  // Builds the form's contents from its layout and binds fields and handlers; raises
  // ELayoutError naming the resource and line for anything it does not accept.
  void LoadLayout(const LayoutResource& resource);

 private:
  struct FieldSlot {
    std::string className;
    std::function<bool(TComponent*)> bind;
    bool bound = false;
  };
  friend class LayoutBuilder;
  friend class TApplication;

  std::vector<std::unique_ptr<TComponent>> components_;
  std::map<std::string, FieldSlot, std::less<>> fields_;
  std::map<std::string, TNotifyEvent, std::less<>> handlers_;
  bool loaded_ = false;
  bool outer_ = false;
};

// A published field of a form: a pointer to the layout's component of that name, bound when
// the layout is loaded.
template <class T>
class Published {
 public:
  Published(TForm* form, std::string_view name) {
    form->PublishField(name, T::StaticClass().Name(), [this](TComponent* component) {
      component_ = dynamic_cast<T*>(component);
      return component_ != nullptr;
    });
  }
  Published(const Published&) = delete;

  T* operator->() const { return component_; }
  T& operator*() const { return *component_; }
  operator T*() const { return component_; }  // NOLINT: used as the component it names

 private:
  T* component_ = nullptr;
};

}  // namespace vcl

// Declares a published field named after the layout's component: VCL_PUBLISHED(TPanel, dodai);
// (The arguments are a class name and a field name: parentheses around them would not parse.)
#define VCL_PUBLISHED(Class, name)                                               \
  ::vcl::Published<::vcl::Class> name { /* NOLINT(bugprone-macro-parentheses) */ \
    this, #name                                                                  \
  }
