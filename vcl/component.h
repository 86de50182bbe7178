// The base of everything a layout can hold: a named component owned by a form, and the
// visual control with its place in the parent's stack.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "vcl/color.h"
#include "vcl/font.h"
#include "vcl/property.h"

namespace vcl {

class TForm;
class PropertyTable;

class TObject {
 public:
  virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* sender)>;

class TComponent : public TObject, public PropertyOwner {
 public:
  TComponent(const TComponent&) = delete;
  TComponent& operator=(const TComponent&) = delete;

  std::string Name;

  virtual std::string_view ClassName() const = 0;
  virtual const PropertyTable& PublishedProperties() const = 0;

  // The form whose layout holds this component (the form itself for a form).
  TForm* OwnerForm() const { return form_; }

  // Called once the whole layout of the form is read and bound.
  virtual void Loaded() {}

  // Tells the backend, once the form is loaded, that a property changed.
  void PropertyChanged(PropertyId id) override;

  // A slot for the backend's own object (a widget), never touched by the component layer.
  void* peer = nullptr;

 protected:
  explicit TComponent(TForm* form) : form_(form) {}

 private:
  TForm* form_;
};

enum class TAlign : std::uint8_t { alNone, alTop, alBottom, alLeft, alRight, alClient };

class TControl : public TComponent {
 public:
  Property<int> Left{*this, PropertyId::Bounds};
  Property<int> Top{*this, PropertyId::Bounds};
  Property<int> Width{*this, PropertyId::Bounds};
  Property<int> Height{*this, PropertyId::Bounds};
  Property<bool> Visible{*this, PropertyId::Visible, true};
  Property<TColor> Color{*this, PropertyId::Color, clBtnFace};
  TFont Font{*this};

  TAlign Align = TAlign::alNone;
  bool ParentFont = true;
  bool ParentColor = false;
  int TabOrder = -1;
  bool TabStop = false;

  TControl* Parent() const { return parent_; }
  // Children in stacking order: later ones lie above earlier ones.
  const std::vector<TControl*>& Controls() const { return children_; }
  virtual bool AcceptsControls() const { return false; }
  void InsertControl(TControl& child);

 protected:
  explicit TControl(TForm* form) : TComponent(form) {}

 private:
  TControl* parent_ = nullptr;
  std::vector<TControl*> children_;
};

// Lays out the aligned children of a container of the given client size, as the form
// designer's Align does: top and bottom first, then left and right, then the client.
void AlignControls(TControl& container, int clientWidth, int clientHeight);

}  // namespace vcl
