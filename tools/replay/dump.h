// The state dump: a header with the virtual time, then one KEY=VALUE line per key, sorted by
// the bytes of the line.
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "vcl/application.h"
#include "vcl/timer_queue.h"

namespace veltora::replay {

// The properties a component of the class shows in a dump, and the only ones `set` may
// write; empty for a class the dump leaves out.
std::span<const std::string_view> DumpedProperties(std::string_view className);

// A property value in the dump's notation.
std::string FormatValue(vcl::PropertyType type, const vcl::PropertyValue& value);

// The keys of a running program in the order of their lines, found once: no window gains or
// loses a component after start-up, so only the values need reading at each dump.
class StateDump {
 public:
  explicit StateDump(const vcl::TApplication& app);

  // The whole dump at virtual time `now`, lines ending in "\n".
  std::string Text(vcl::Millis now) const;

 private:
  enum class Source { Errors, Front, Modal, FormVisible, Property };
  struct Entry {
    std::string head;  // "KEY="
    Source source;
    const vcl::TComponent* component;
    const vcl::PublishedProperty* property;
  };

  const vcl::TApplication& app_;
  std::vector<Entry> entries_;
};

// The same, for a single dump.
std::string DumpState(const vcl::TApplication& app, vcl::Millis now);

}  // namespace veltora::replay
