// Which widget shows which component class: one registration line per class in
// widget_classes.cpp (the table itself is vcl/show's). A component without a widget class of
// its own is shown by that of its nearest base class, or not at all.
#pragma once

#include <QPointer>
#include <QWidget>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

#include "vcl/component_class.h"
#include "vcl/show/peer_classes.h"

namespace vcl::qt {

// The peer of a component shown on screen: by a widget of its own, or drawn by the widget of
// the container it lies in (see DrawnControl in widgets.h).
class WidgetPeerBase : public ComponentPeer {
 public:
  // Its own widget; none for a control drawn by its container.
  virtual QWidget* Widget() const = 0;
  // The widget whose painting shows it.
  virtual QWidget* PaintedBy() const { return Widget(); }
  // Where it is, shown or not, in PaintedBy()'s coordinates.
  virtual QRect Place() const;
  // Whether its pixels are on screen: it and all it lies in are shown.
  virtual bool Shown() const;
};

// Owned by the component; passes the change notices on to the widget, and deletes the
// widget when the component lets it go. The widget itself lives in Qt's tree of its window:
// should Qt delete it first (with its parent), the peer simply has nothing left to do.
template <class W>
class WidgetPeer final : public WidgetPeerBase {
 public:
  explicit WidgetPeer(W* widget) : widget_(widget) {}
  WidgetPeer(const WidgetPeer&) = delete;
  WidgetPeer& operator=(const WidgetPeer&) = delete;
  ~WidgetPeer() override { delete widget_.data(); }

  QWidget* Widget() const override { return widget_.data(); }
  W* Typed() const { return widget_.data(); }

  void Sync(const PropertyBase& changed) override {
    if (widget_ != nullptr) {
      widget_->Sync(changed);
    }
  }
  void ContainerColorChanged() override {
    if constexpr (requires(W & w) { w.ContainerColorChanged(); }) {
      if (widget_ != nullptr) {
        widget_->ContainerColorChanged();
      }
    }
  }
  void Detach() override {
    if (widget_ != nullptr) {
      widget_->Detach();
    }
  }

 private:
  QPointer<W> widget_;
};

// Components of class C (and of its subclasses without a widget class of their own) are
// shown by a W: a widget made as W(C&, QWidget* parent), or a peer drawn by the parent widget,
// made as W(C&, QWidget& parent).
template <class W, class C>
std::unique_ptr<WidgetPeerBase> MakeWidgetPeer(C& control, QWidget* parent) {
  if constexpr (std::is_base_of_v<QWidget, W>) {
    return std::make_unique<WidgetPeer<W>>(new W(control, parent));
  } else {
    return std::make_unique<W>(control, *parent);
  }
}

// The widget classes of this backend, by component class (widget_classes.cpp); a peer is made
// in its parent widget.
using WidgetClasses = show::PeerClasses<QWidget*, WidgetPeerBase>;
const WidgetClasses& BackendWidgetClasses();

}  // namespace vcl::qt
