// What the fuzz targets check of a message besides "no crash".
#pragma once

#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "tools/replay/script.h"

namespace fuzz {

// A message for the error stream: valid UTF-8 with no control character (C0, C1 or
// bidirectional) and no byte-order mark. Anything else stops the run, with the message, as a
// finding.
inline void CheckPrintable(std::string_view message) {
  // In UTF-8: U+0080 to U+009F, U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069.
  const auto hasControl = [message] {
    for (std::size_t i = 0; i + 1 < message.size(); ++i) {
      const auto lead = static_cast<unsigned char>(message[i]);
      const auto next = static_cast<unsigned char>(message[i + 1]);
      const auto third = i + 2 < message.size() ? static_cast<unsigned char>(message[i + 2]) : 0;
      if ((lead == 0xC2 && next <= 0x9F) || (lead == 0xD8 && next == 0x9C) ||
          (lead == 0xE2 && next == 0x80 &&
           (third == 0x8E || third == 0x8F || (third >= 0xAA && third <= 0xAE))) ||
          (lead == 0xE2 && next == 0x81 && third >= 0xA6 && third <= 0xA9)) {
        return true;
      }
    }
    return false;
  };
  bool fine = !veltora::replay::FirstNonUtf8Line(message).has_value() &&
              message.find("\xEF\xBB\xBF") == std::string_view::npos && !hasControl();
  for (const char c : message) {
    const auto byte = static_cast<unsigned char>(c);
    fine = fine && byte >= 0x20 && byte != 0x7F;
  }
  if (!fine) {
    std::fprintf(stderr, "a message that is not safe to print: [%.*s]\n",
                 static_cast<int>(message.size()), message.data());
    std::abort();
  }
}

}  // namespace fuzz
