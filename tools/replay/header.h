// The first line of a recorded game, `game VERSION START`, and the local dates and times the
// tool reads (its --start and the header's start).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "vcl/rtl.h"

namespace veltora::replay {

// What a `game` line says.
struct GameHeader {
  std::string version;     // four dot-separated numbers, "1.0.0.0"
  std::string start;       // as written: "2026-12-26T14:03:07.250+09:00"
  vcl::TDateTime instant;  // the local date and time digits of `start`, milliseconds included
};

// "YYYY-MM-DDTHH:MM:SS" as a local date and time; nothing for another text or a date that
// does not exist.
std::optional<vcl::TDateTime> ParseStartTime(std::string_view text);

// The two words after `game` on line 1, or nothing with `problem` saying why they will not do.
// `ownVersion` is the tool's: a later one is refused.
std::optional<GameHeader> ParseGameHeader(std::string_view version, std::string_view start,
                                          std::string_view ownVersion, std::string& problem);

// -1, 0 or 1 as dotted version `a` is older than, the same as or newer than `b`; a missing
// part counts as 0.
int CompareVersions(std::string_view a, std::string_view b);

}  // namespace veltora::replay
