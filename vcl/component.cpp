/*
 * Connects a component to the peer that shows it, publishes the properties common to visual
 * controls, and places aligned children. A property write that is heard arrives in
 * PropertyChanged, which hands it to the peer. SetPeer, ReleasePeer and TakePeer swap that peer
 * and end in UpdateListens, so the owner's listening flag keeps in step with it. AlignControls
 * writes bounds through the same properties, so its results take the same path to the peers.
 */
#include "vcl/component.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

#include "vcl/application.h"
#include "vcl/component_class.h"
#include "vcl/form.h"

namespace vcl {

TComponent::~TComponent() {
  ReleasePeer();
}

std::string_view TComponent::ClassName() const {
  return Class().Name();
}

void TComponent::PropertyChanged(const PropertyBase& changed) {
  // The check stands before the test for a peer, so a write to a component that has none is
  // checked as well.
  CheckGuiThread("a property was written");
  if (peer_ != nullptr) {
    peer_->Sync(changed);
  }
}

void TComponent::SetPeer(std::unique_ptr<ComponentPeer> peer) {
  // The old peer is detached and destroyed before the new one is stored, so two peers never serve
  // the component at once. A null argument leaves it with none.
  ReleasePeer();
  peer_ = std::move(peer);
  UpdateListens();
}

void TComponent::ReleasePeer() {
  if (peer_ != nullptr) {
    peer_->Detach();
    peer_.reset();
  }
  UpdateListens();
}

std::unique_ptr<ComponentPeer> TComponent::TakePeer() {
  std::unique_ptr<ComponentPeer> peer = std::move(peer_);
  UpdateListens();
  return peer;
}

void TComponent::UpdateListens() {
#ifdef NDEBUG
  // A TControl passes PeerOnly, so this is false until it gets a peer and false again once that
  // peer is released or taken. Every change of peer_ must therefore be followed by this call, or a
  // new peer would miss writes.
  SetListens(hearers_ == Hearers::OwnClassToo || peer_ != nullptr);
#else
  // Debug builds hear every write, for its check of the thread.
  SetListens(true);
#endif
}

std::span<const std::pair<std::string_view, TAlign>> Identifiers(TAlign /*type*/) {
  // Static storage, because the returned span only points at the table. The parameter's value is
  // unused; its type picks the overload.
  static constexpr std::array<std::pair<std::string_view, TAlign>, 6> kNames{{
      {"alNone", TAlign::alNone},
      {"alTop", TAlign::alTop},
      {"alBottom", TAlign::alBottom},
      {"alLeft", TAlign::alLeft},
      {"alRight", TAlign::alRight},
      {"alClient", TAlign::alClient},
  }};
  return kNames;
}

// What every visual control publishes; a layout names only the classes below it.
const ComponentClass& TControl::StaticClass() {
  // TControl leaves Class() pure, so Define gives it no create function and a layout cannot make
  // one.
  static const ComponentClass kClass =
      ComponentClass::Define<TControl>("TControl", nullptr)
          .Publish("Left", &TControl::Left, Shows::Move, PropertyUse::NotDumped)
          .Publish("Top", &TControl::Top, Shows::Move, PropertyUse::NotDumped)
          .Publish("Width", &TControl::Width, Shows::Resize, PropertyUse::NotDumped)
          .Publish("Height", &TControl::Height, Shows::Resize, PropertyUse::NotDumped)
          .Publish("Visible", &TControl::Visible, Shows::Visibility)
          .LayoutField("Align", &TControl::Align)
          .LayoutField("TabOrder", &TControl::TabOrder)
          .LayoutField("TabStop", &TControl::TabStop);
  return kClass;
}

void TControl::InsertControl(TControl& child) {
  child.parent_ = this;
  // The list does not own the child. Appending puts it on top of the stacking order.
  children_.push_back(&child);
}

namespace {

// Held to the range of an int. Alignment works in 64 bits, so that sizes at the ends of the
// int range (a layout's ClientHeight = -2147483648, two alLeft children of 2147483647 and 1)
// saturate instead of overflowing.
int Saturated(std::int64_t value) {
  return static_cast<int>(std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(),
                                                   std::numeric_limits<int>::max()));
}

}  // namespace

void AlignControls(TControl& container, int clientWidth, int clientHeight) {
  std::int64_t left = 0;
  std::int64_t top = 0;
  std::int64_t right = clientWidth;
  std::int64_t bottom = clientHeight;
  auto place = [](TControl& c, std::int64_t x, std::int64_t y, std::int64_t w, std::int64_t h) {
    c.Left = Saturated(x);
    c.Top = Saturated(y);
    // Strips that use up more than the container leave a negative remainder, which becomes size 0.
    c.Width = w < 0 ? 0 : Saturated(w);
    c.Height = h < 0 ? 0 : Saturated(h);
  };
  // Each pass takes its strip from what earlier ones left. In a 100 by 80 client, an alTop child
  // 20 high gets 0,0 100x20, an alLeft child 30 wide then gets 0,20 30x60, and alClient gets 30,20
  // 70x60. Within a pass, children go in stacking order.
  for (TAlign pass :
       {TAlign::alTop, TAlign::alBottom, TAlign::alLeft, TAlign::alRight, TAlign::alClient}) {
    for (TControl* child : container.Controls()) {
      if (child->Align != pass) {
        continue;
      }
      // Read before place() overwrites them, since the strip's thickness is the child's own size.
      const std::int64_t width = child->Width;
      const std::int64_t height = child->Height;
      switch (pass) {
        case TAlign::alTop:
          place(*child, left, top, right - left, height);
          top += height;
          break;
        case TAlign::alBottom:
          place(*child, left, bottom - height, right - left, height);
          bottom -= height;
          break;
        case TAlign::alLeft:
          place(*child, left, top, width, bottom - top);
          left += width;
          break;
        case TAlign::alRight:
          place(*child, right - width, top, width, bottom - top);
          right -= width;
          break;
        case TAlign::alClient:
          // Takes nothing from the remaining area, so several alClient children all get the same
          // rectangle.
          place(*child, left, top, right - left, bottom - top);
          break;
        case TAlign::alNone:
          break;
      }
    }
  }
  // Nested containers wait until all passes are done, because their own Width and Height serve as
  // the client size. Children with alNone are visited too.
  for (TControl* child : container.Controls()) {
    if (child->AcceptsControls()) {
      AlignControls(*child, child->Width, child->Height);
    }
  }
}

}  // namespace vcl
