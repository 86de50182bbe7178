#include "vcl/timer.h"

#include "vcl/application.h"
#include "vcl/property_table.h"
#include "vcl/timer_queue.h"

namespace vcl {

TTimer::TTimer(TForm* form) : TComponent(form) {}

TTimer::~TTimer() {
  if (queue_ != nullptr) {
    queue_->Disarm(*this);
  }
}

const PropertyTable& TTimer::Properties() {
  static const PropertyTable table = [] {
    PropertyTable t;
    t.Boolean("Enabled", &TTimer::Enabled)
        .Cardinal("Interval", &TTimer::Interval)
        .Event("OnTimer", &TTimer::OnTimer)
        .Add({"Left", PropertyType::Integer, {}, {}, [](TComponent&, const PropertyValue&) {}, {}})
        .Add({"Top", PropertyType::Integer, {}, {}, [](TComponent&, const PropertyValue&) {}, {}});
    return t;
  }();
  return table;
}

void TTimer::AttachQueue(TimerQueue* queue) {
  if (queue_ != nullptr) {
    queue_->Disarm(*this);
  }
  queue_ = queue;
  if (queue_ != nullptr && Enabled) {
    queue_->Arm(*this);
  }
}

void TTimer::Loaded() {
  if (Application != nullptr) {
    AttachQueue(&Application->Timers());
  }
}

void TTimer::PropertyChanged(PropertyId id) {
  if (queue_ != nullptr) {
    if (id == PropertyId::Enabled) {
      if (Enabled) {
        queue_->Arm(*this);
      } else {
        queue_->Disarm(*this);
      }
    } else if (id == PropertyId::Interval && Enabled) {
      queue_->Arm(*this);
    }
  }
  TComponent::PropertyChanged(id);
}

}  // namespace vcl
