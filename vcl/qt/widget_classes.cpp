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

const WidgetClasses& BackendWidgetClasses() {
  static const WidgetClasses kClasses = [] {
    WidgetClasses classes;
    // A panel that holds controls is a widget for them to lie on; one that holds none is
    // drawn by the widget it lies on, as labels are.
    classes.Register<TPanel>([](TPanel& panel, QWidget* parent) {
      return panel.Controls().empty() ? MakeWidgetPeer<DrawnPanel>(panel, parent)
                                      : MakeWidgetPeer<PanelWidget>(panel, parent);
    });
    classes.Register<TLabel>(MakeWidgetPeer<DrawnLabel, TLabel>);
    classes.Register<TButton>(MakeWidgetPeer<ButtonWidget, TButton>);
    classes.Register<TListBox>(MakeWidgetPeer<ListWidget, TListBox>);
    // TEdit: the game's edits hold its state and are never shown.
    return classes;
  }();
  return kClasses;
}

}  // namespace vcl::qt
