// A published property: reads like a plain field, and every write that changes the value tells
// its owner, so that the change can show at once (or re-arm a timer). The owner is told which
// property changed by the property object itself: a backend compares it with the fields of the
// component it shows (`changed.Is(label.Caption)`), so a new property needs no new identifier.
#pragma once

#include <cstddef>
#include <string>
#include <utility>

namespace vcl {

class PropertyBase;

class PropertyOwner {
 public:
  virtual void PropertyChanged(const PropertyBase& changed) = 0;
  // PropertyChanged, unless the owner has said that no one listens: a control without a peer
  // (the replay tool's) is spared the call on each of the dozens of writes of every tick.
  void Tell(const PropertyBase& changed) {
    if (listens_) {
      PropertyChanged(changed);
    }
  }

 protected:
  ~PropertyOwner() = default;
  void SetListens(bool listens) { listens_ = listens; }

 private:
  bool listens_ = true;
};

class PropertyBase {
 public:
  PropertyBase(const PropertyBase&) = delete;
  PropertyBase& operator=(const PropertyBase&) = delete;

  bool Is(const PropertyBase& other) const { return this == &other; }
  template <class... Others>
  bool IsAnyOf(const Others&... others) const {
    return (Is(others) || ...);
  }

 protected:
  explicit PropertyBase(PropertyOwner& owner) : owner_(owner) {}
  ~PropertyBase() = default;
  void TellOwner() const { owner_.Tell(*this); }

 private:
  PropertyOwner& owner_;
};

// Whether a write changes nothing.
template <class T>
bool SameValue(const T& a, const T& b) {
  return a == b;
}

template <class T>
class Property : public PropertyBase {
 public:
  using ValueType = T;

  explicit Property(PropertyOwner& owner, T initial = T{})
      : PropertyBase(owner), value_(std::move(initial)) {}
  Property(const Property&) = delete;
  ~Property() = default;

  const T& get() const { return value_; }
  operator const T&() const { return value_; }  // NOLINT: reads like the field it stands for

  Property& operator=(const T& value) {
    if (!SameValue(value_, value)) {
      value_ = value;
      TellOwner();
    }
    return *this;
  }
  Property& operator=(T&& value) {
    if (!SameValue(value_, value)) {
      value_ = std::move(value);
      TellOwner();
    }
    return *this;
  }
  Property& operator=(const Property& other) {
    if (this != &other) {
      *this = other.value_;
    }
    return *this;
  }

  friend bool operator==(const Property& a, const T& b) { return a.value_ == b; }
  friend bool operator==(const Property& a, const Property& b) { return a.value_ == b.value_; }

 private:
  T value_;
};

}  // namespace vcl
