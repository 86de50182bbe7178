// Where a recorded game goes as it is played: the store's file on the desktop, the page's
// database on the web.
#pragma once

#include <string_view>

namespace veltora {

class RecordingSink {
 public:
  virtual ~RecordingSink() = default;
  // Complete lines ("...\n") recorded since the last call. `durable`: a run's record
  // window has just opened (or the game is ending): write and fsync before returning.
  virtual void Append(std::string_view lines, bool durable) = 0;
};

}  // namespace veltora
