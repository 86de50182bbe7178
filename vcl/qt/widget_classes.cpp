#include "vcl/qt/widget_classes.h"

#include "vcl/controls.h"
#include "vcl/qt/widgets.h"

namespace vcl::qt {

QRect WidgetPeerBase::Place() const {
  const QWidget* widget = Widget();
  return widget != nullptr ? widget->rect() : QRect();
}

bool WidgetPeerBase::Shown() const {
  const QWidget* widget = Widget();
  return widget != nullptr && widget->isVisible();
}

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
    // A panel that holds controls is a widget for them to lie on; one that holds none is
    // drawn by the widget it lies on, as labels are.
    classes.Register<TPanel, PanelWidget, DrawnPanel>();
    classes.Register<TLabel, DrawnLabel>();
    classes.Register<TButton, ButtonWidget>();
    classes.Register<TListBox, ListWidget>();
    // TEdit: the game's edits hold its state and are never shown.
    return classes;
  }();
  return kClasses;
}

}  // namespace vcl::qt
