// The state dump: a header with the virtual time, then one KEY=VALUE line per key, sorted by
// the bytes of the line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "vcl/application.h"
#include "vcl/timer_queue.h"

namespace veltora::replay {

// The keys of a running program in the order of their lines, found once: no window gains or
// loses a component after start-up, so only the values need reading at each dump. A
// component shows the properties its class's registration puts in the dump.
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
    const vcl::TForm* form;                   // FormVisible
    vcl::PublishedProperty::Reader property;  // Property
  };

  const vcl::TApplication& app_;
  std::vector<Entry> entries_;
};

// The same, for a single dump.
std::string DumpState(const vcl::TApplication& app, vcl::Millis now);

}  // namespace veltora::replay
