// Which peer shows which component class, and the walk that gives a form's controls theirs:
// the same for every backend. A backend registers one maker per class it shows; a component
// of a class without one is shown as its nearest base class is, or not at all.
#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "vcl/component.h"
#include "vcl/component_class.h"

namespace vcl::show {

// `Place` is where a backend makes a peer: the widget it goes into, the element id of its
// container on the page; `Peer` the backend's kind of peer.
template <class Place, class Peer = ComponentPeer>
class PeerClasses {
 public:
  using Maker = std::function<std::unique_ptr<Peer>(TComponent&, const Place&)>;

  void Add(const ComponentClass& componentClass, Maker make) {
    classes_.emplace_back(&componentClass, std::move(make));
  }
  // Components of class C, and of its subclasses without a maker of their own, get the peer
  // `make(C&, const Place&)` returns.
  template <class C, class Make>
  void Register(Make make) {
    Add(C::StaticClass(), [make = std::move(make)](TComponent& component, const Place& place) {
      return make(dynamic_cast<C&>(component), place);
    });
  }

  // The maker for the component's class or its nearest base's; nullptr for one that does
  // not show.
  const Maker* Find(const TComponent& component) const {
    for (const ComponentClass* c = &component.Class(); c != nullptr; c = c->Base()) {
      for (const auto& [componentClass, make] : classes_) {
        if (componentClass == c) {
          return &make;
        }
      }
    }
    return nullptr;
  }

 private:
  std::vector<std::pair<const ComponentClass*, Maker>> classes_;
};

// Gives every control lying in `container`, and those lying in them, depth first in the order
// of Controls(), the peer its class's maker makes in `place`, the container's place. `inside`
// says where the controls of a shown control go (its peer, the container's place); those of a
// control that does not show go where it lies. `watch` may wrap each new peer (a measuring
// tool's hook) before the control takes it.
template <class Place, class Peer, class Inside, class Watch>
void BuildControls(const PeerClasses<Place, Peer>& classes, const TControl& container,
                   const Place& place, const Inside& inside, const Watch& watch) {
  for (TControl* child : container.Controls()) {
    Place childPlace = place;
    if (const auto* make = classes.Find(*child)) {
      if (std::unique_ptr<Peer> peer = (*make)(*child, place)) {
        childPlace = inside(*peer, place);
        child->SetPeer(watch(*child, std::move(peer)));
      }
    }
    BuildControls(classes, *child, childPlace, inside, watch);
  }
}

template <class Place, class Peer, class Inside>
void BuildControls(const PeerClasses<Place, Peer>& classes, const TControl& container,
                   const Place& place, const Inside& inside) {
  BuildControls(classes, container, place, inside,
                [](TControl&, std::unique_ptr<Peer> peer) { return peer; });
}

}  // namespace vcl::show
