// A timer component: while Enabled with an Interval above 0 it ticks every Interval ms,
// through the program's one timer queue.
#pragma once

#include <cstdint>

#include "vcl/component.h"

namespace vcl {

class TimerQueue;

class TTimer : public TComponent {
 public:
  explicit TTimer(TForm* form);
  ~TTimer() override;
  static const ComponentClass& StaticClass();
  const ComponentClass& Class() const override { return StaticClass(); }

  Property<bool> Enabled{*this, true};
  Property<std::uint32_t> Interval{*this, 1000};
  TNotifyEvent OnTimer;

  // Joins the queue (the application's once the form is loaded); ticks start if enabled.
  void AttachQueue(TimerQueue* queue);
  void Loaded() override;
  void PropertyChanged(const PropertyBase& changed) override;

 private:
  TimerQueue* queue_ = nullptr;
};

}  // namespace vcl
