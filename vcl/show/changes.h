// What a change to each published property of a component shows, read once from its class's
// registration (the Shows of each Publish line): a peer keeps one and asks it in Sync, so that
// no backend names the properties it follows.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "vcl/component_class.h"

namespace vcl::show {

class ShownChanges {
 public:
  explicit ShownChanges(const TComponent& component);

  // What the change to `changed`, one of the component's properties, shows; Nothing for one
  // that is not published.
  Shows Of(const PropertyBase& changed) const {
    for (const auto& [property, shows] : properties_) {
      if (property == &changed) {
        return shows;
      }
    }
    return Shows::Nothing;
  }

  // Everything that makes the component's looks, apart from its place and whether it shows:
  // the values of every property whose change shows as its size, text, colour or font. Two
  // components of one class with the same looks text look alike (taking their container's
  // colour aside).
  std::string LooksText() const;

 private:
  const TComponent* component_;
  std::vector<std::pair<const PropertyBase*, Shows>> properties_;
  std::vector<const PublishedProperty*> looks_;
};

}  // namespace vcl::show
