// A published property: reads like a plain field, and every write that changes the value tells
// its owner, so that the change can show at once (or re-arm a timer).
#pragma once

#include <cstdint>
#include <utility>

namespace vcl {

enum class PropertyId : std::uint8_t {
  Bounds,
  Visible,
  Enabled,
  Color,
  Caption,
  Text,
  AutoSize,
  Transparent,
  FontName,
  FontSize,
  FontColor,
  FontStyle,
  FontCharset,
  Interval,
  Other,
};

class PropertyOwner {
 public:
  virtual void PropertyChanged(PropertyId id) = 0;

 protected:
  ~PropertyOwner() = default;
};

template <class T>
class Property {
 public:
  Property(PropertyOwner& owner, PropertyId id, T initial = T{})
      : owner_(owner), id_(id), value_(std::move(initial)) {}
  Property(const Property&) = delete;

  const T& get() const { return value_; }
  operator const T&() const { return value_; }  // NOLINT: reads like the field it stands for

  Property& operator=(const T& value) {
    if (!(value_ == value)) {
      value_ = value;
      owner_.PropertyChanged(id_);
    }
    return *this;
  }
  Property& operator=(const Property& other) { return *this = other.value_; }

  friend bool operator==(const Property& a, const T& b) { return a.value_ == b; }
  friend bool operator==(const Property& a, const Property& b) { return a.value_ == b.value_; }

 private:
  PropertyOwner& owner_;
  PropertyId id_;
  T value_;
};

}  // namespace vcl
