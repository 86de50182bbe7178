#include "vcl/qt/widget_classes.h"

#include "vcl/controls.h"
#include "vcl/qt/widgets.h"

namespace vcl::qt {

std::unique_ptr<WidgetPeerBase> WidgetClasses::MakePeer(TComponent& component,
                                                        QWidget& parent) const {
  for (const ComponentClass* c = &component.Class(); c != nullptr; c = c->Base()) {
    for (const auto& [componentClass, make] : classes_) {
      if (componentClass == c) {
        return make(component, parent);
      }
    }
  }
  return nullptr;
}

const WidgetClasses& BackendWidgetClasses() {
  static const WidgetClasses kClasses = [] {
    WidgetClasses classes;
    classes.Register<TPanel, PanelWidget>();
    classes.Register<TLabel, LabelWidget>();
    classes.Register<TButton, ButtonWidget>();
    // TEdit: the game's edits hold its state and are never shown.
    return classes;
  }();
  return kClasses;
}

}  // namespace vcl::qt
