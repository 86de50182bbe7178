// app/recording_sink.h (h19record writes it first; h19store implements a file sink)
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
