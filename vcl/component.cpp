#include "vcl/component.h"

#include <algorithm>
#include <cstdint>
#include <limits>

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
    c.Width = w < 0 ? 0 : Saturated(w);
    c.Height = h < 0 ? 0 : Saturated(h);
  };
  for (TAlign pass :
       {TAlign::alTop, TAlign::alBottom, TAlign::alLeft, TAlign::alRight, TAlign::alClient}) {
    for (TControl* child : container.Controls()) {
      if (child->Align != pass) {
        continue;
      }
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
