#include "vcl/component.h"

#include "vcl/application.h"
#include "vcl/form.h"

namespace vcl {

void TComponent::PropertyChanged(PropertyId id) {
  if (form_ != nullptr && form_->IsLoaded() && Application != nullptr) {
    Application->WindowSystem().PropertyChanged(*this, id);
  }
}

void TControl::InsertControl(TControl& child) {
  child.parent_ = this;
  children_.push_back(&child);
}

void AlignControls(TControl& container, int clientWidth, int clientHeight) {
  int left = 0;
  int top = 0;
  int right = clientWidth;
  int bottom = clientHeight;
  auto place = [](TControl& c, int x, int y, int w, int h) {
    c.Left = x;
    c.Top = y;
    c.Width = w < 0 ? 0 : w;
    c.Height = h < 0 ? 0 : h;
  };
  for (TAlign pass :
       {TAlign::alTop, TAlign::alBottom, TAlign::alLeft, TAlign::alRight, TAlign::alClient}) {
    for (TControl* child : container.Controls()) {
      if (child->Align != pass) {
        continue;
      }
      switch (pass) {
        case TAlign::alTop:
          place(*child, left, top, right - left, child->Height);
          top += child->Height;
          break;
        case TAlign::alBottom:
          place(*child, left, bottom - child->Height, right - left, child->Height);
          bottom -= child->Height;
          break;
        case TAlign::alLeft:
          place(*child, left, top, child->Width, bottom - top);
          left += child->Width;
          break;
        case TAlign::alRight:
          place(*child, right - child->Width, top, child->Width, bottom - top);
          right -= child->Width;
          break;
        case TAlign::alClient:
          place(*child, left, top, right - left, bottom - top);
          break;
        case TAlign::alNone:
          break;
      }
    }
  }
  for (TControl* child : container.Controls()) {
    if (child->AcceptsControls()) {
      AlignControls(*child, child->Width, child->Height);
    }
  }
}

}  // namespace vcl
