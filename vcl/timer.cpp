/*
 * Keeps a timer's place in the queue in step with its properties. Until a queue is attached,
 * property changes arm nothing; attaching arms the timer if it is enabled, and later changes
 * re-arm or disarm it. The queue holds a bare pointer, so the timer leaves it on destruction.
 */
#include "vcl/timer.h"

#include "vcl/application.h"
#include "vcl/component_class.h"
#include "vcl/timer_queue.h"

namespace vcl {

TTimer::TTimer(TForm* form) : TComponent(form) {}

TTimer::~TTimer() {
  if (queue_ != nullptr) {
    queue_->Disarm(*this);
  }
}

const ComponentClass& TTimer::StaticClass() {
  static const ComponentClass kClass = ComponentClass::Define<TTimer>("TTimer", nullptr)
                                           .Publish("Enabled", &TTimer::Enabled, Shows::Nothing)
                                           .Publish("Interval", &TTimer::Interval, Shows::Nothing)
                                           .Event("OnTimer", &TTimer::OnTimer)
                                           .Ignored<int>("Left")
                                           .Ignored<int>("Top");
  return kClass;
}
VCL_REGISTER_CLASS(TTimer)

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

void TTimer::PropertyChanged(const PropertyBase& changed) {
  if (queue_ != nullptr) {
    if (changed.Is(Enabled)) {
      if (Enabled) {
        queue_->Arm(*this);
      } else {
        queue_->Disarm(*this);
      }
    } else if (changed.Is(Interval) && Enabled) {
      // Arm drops the pending tick and counts the whole new interval from now: going from 1000 to
      // 200 at time 600 puts the next tick at 800. An interval of 0 leaves none pending.
      queue_->Arm(*this);
    }
  }
  TComponent::PropertyChanged(changed);
}

}  // namespace vcl
