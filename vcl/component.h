// The base of everything a layout can hold: a named component owned by a form, and the
// visual control with its place in the parent's stack.
// Like all of the component layer, used from the GUI thread only (vcl/vcl.h).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "vcl/color.h"
#include "vcl/font.h"
#include "vcl/property.h"

namespace vcl {

class TForm;
class ComponentClass;

class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;
};

using TNotifyEvent = std::function<void(TObject* sender)>;

// What a backend puts behind a component to show it (a widget, say). Made by the backend,
// owned by the component; the component tells it of every change of a published property.
class ComponentPeer {
 public:
  ComponentPeer() = default;
  ComponentPeer(const ComponentPeer&) = delete;
  ComponentPeer& operator=(const ComponentPeer&) = delete;
  virtual ~ComponentPeer() = default;

  // A published property of the component has a new value.
  virtual void Sync(const PropertyBase& changed) = 0;
  // The colour of the container this control lies in changed (it may show through).
  virtual void ContainerColorChanged() {}
  // The component is going, or the backend takes the peer back: from now on the peer must
  // not touch the component.
  virtual void Detach() = 0;
};

class TComponent : public TObject, public PropertyOwner {
 public:
  ~TComponent() override;

  std::string Name;

  // The class's registration: its name and published properties.
  virtual const ComponentClass& Class() const = 0;
  // The class name a layout uses; a form's is its own class's.
  virtual std::string_view ClassName() const;

  // The form whose layout holds this component (the form itself for a form).
  TForm* OwnerForm() const { return form_; }

  // Called once the whole layout of the form is read and bound.
  virtual void Loaded() {}

  // Tells the peer, if there is one, that a property changed.
  void PropertyChanged(const PropertyBase& changed) override;

  ComponentPeer* Peer() const { return peer_.get(); }
  void SetPeer(std::unique_ptr<ComponentPeer> peer);
  // Detaches and destroys the peer.
  void ReleasePeer();
  // Hands the peer over as it is, not detached: for a caller that puts it behind another.
  std::unique_ptr<ComponentPeer> TakePeer();

 protected:
  // Who hears of a change of the component's properties. PeerOnly: the class's
  // PropertyChanged is TComponent's own, so while there is no peer a write is told to no one.
  enum class Hearers : std::uint8_t { PeerOnly, OwnClassToo };
  explicit TComponent(TForm* form, Hearers hearers = Hearers::OwnClassToo)
      : form_(form), hearers_(hearers) {
    UpdateListens();
  }

 private:
  void UpdateListens();

  TForm* form_;
  std::unique_ptr<ComponentPeer> peer_;
  Hearers hearers_;
};

enum class TAlign : std::uint8_t { alNone, alTop, alBottom, alLeft, alRight, alClient };
std::span<const std::pair<std::string_view, TAlign>> Identifiers(TAlign);

// A control's own class never overrides PropertyChanged: its changes are for its peer only.
class TControl : public TComponent {
 public:
  static const ComponentClass& StaticClass();

  Property<int> Left{*this};
  Property<int> Top{*this};
  Property<int> Width{*this};
  Property<int> Height{*this};
  Property<bool> Visible{*this, true};
  Property<TColor> Color{*this, clBtnFace};
  TFont Font{*this};

  TAlign Align = TAlign::alNone;
  bool ParentFont = true;
  bool ParentColor = false;
  int TabOrder = -1;
  bool TabStop = false;

  // Whether `changed` is one of Left, Top, Width, Height.
  bool IsBounds(const PropertyBase& changed) const {
    return changed.IsAnyOf(Left, Top, Width, Height);
  }

  TControl* Parent() const { return parent_; }
  // Children in stacking order: later ones lie above earlier ones.
  const std::vector<TControl*>& Controls() const { return children_; }
  virtual bool AcceptsControls() const { return false; }
  void InsertControl(TControl& child);

 protected:
  explicit TControl(TForm* form) : TComponent(form, Hearers::PeerOnly) {}

 private:
  TControl* parent_ = nullptr;
  std::vector<TControl*> children_;
};

// Lays out the aligned children of a container of the given client size, as the form
// designer's Align does: top and bottom first, then left and right, then the client.
void AlignControls(TControl& container, int clientWidth, int clientHeight);

}  // namespace vcl
