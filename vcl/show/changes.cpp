/*
 * Sorts a component's published properties once, at construction, into addresses for lookup by
 * identity and readable ones for the looks text. That text reads current values through the kept
 * pointer, so the component must outlive this object.
 */
#include "vcl/show/changes.h"

namespace vcl::show {

ShownChanges::ShownChanges(const TComponent& component) : component_(&component) {
  for (const PublishedProperty& property : component.Class().Properties()) {
    if (property.shows == Shows::Nothing) {
      continue;
    }
    if (property.propertyOf) {
      properties_.emplace_back(property.propertyOf(component), property.shows);
    }
    const bool looks = property.shows != Shows::Visibility && property.shows != Shows::Move;
    if (looks && property.Readable()) {
      looks_.push_back(&property);
    }
  }
}

std::string ShownChanges::LooksText() const {
  std::string text;
  for (const PublishedProperty* property : looks_) {
    text += property->name;
    text += '=';
    text += property->DumpText(*component_);
    text += '\n';
  }
  return text;
}

}  // namespace vcl::show
