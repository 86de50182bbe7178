// Whether two texts hold the same bytes, compared in line: the game compares short captions,
// counters and date patterns on every tick, and a library call costs more than the bytes.
#pragma once

#include <cstddef>
#include <string_view>

namespace vcl {

inline bool SameBytes(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i] != b[i]) {
      return false;
    }
  }
  return true;
}

}  // namespace vcl
