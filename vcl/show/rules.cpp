#include "vcl/show/rules.h"

#include "vcl/application.h"
#include "vcl/controls.h"

namespace vcl::show {

bool TakesContainerColor(const TControl& control) {
  const auto* panel = dynamic_cast<const TPanel*>(&control);
  return panel != nullptr && panel->ParentBackground;
}

// Reaches direct children only, and skips those without a peer; deeper levels depend on each told
// peer passing the change on.
void TellBackgroundTakers(const TControl& container) {
  for (const TControl* child : container.Controls()) {
    if (ComponentPeer* peer = child->Peer(); peer != nullptr && TakesContainerColor(*child)) {
      peer->ContainerColorChanged();
    }
  }
}

const TForm* BoxOwner(const TApplication& application) {
  // The order is the preference: a front form that is null or hidden gives way to the main form,
  // which is tested the same way.
  for (const TForm* form : {application.FrontForm(), application.MainForm()}) {
    if (form != nullptr && form->Visible) {
      return form;
    }
  }
  return nullptr;
}

std::optional<ClickRefusal> RefuseClick(const TForm& window, const TControl& control) {
  // Checked first, so an open box is the reason given even when the window or the control is
  // hidden too.
  if (Application != nullptr && !Application->OpenMessageBoxes().empty()) {
    return ClickRefusal::BoxOpen;
  }
  if (!window.Visible) {
    return ClickRefusal::WindowHidden;
  }
  if (!control.Visible) {
    return ClickRefusal::ControlHidden;
  }
  return std::nullopt;
}

}  // namespace vcl::show
