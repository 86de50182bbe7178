// What the fuzz targets check of a message besides "no crash".
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "tools/replay/script.h"

namespace fuzz {

// A message for the error stream: valid UTF-8 with no control character and no byte-order
// mark. Anything else stops the run, with the message, as a finding.
inline void CheckPrintable(std::string_view message) {
  bool fine = !veltora::replay::FirstNonUtf8Line(message).has_value() &&
              message.find("\xEF\xBB\xBF") == std::string_view::npos;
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
