// The exceptions that handlers raise and the application reports.
#pragma once

#include <stdexcept>
#include <string>

namespace vcl {

class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
  std::string Message() const { return what(); }
};

// A text that is not what a conversion expects, e.g. StrToInt("x").
class EConvertError : public Exception {
 public:
  using Exception::Exception;
};

// A layout resource that cannot be read or bound to its form.
class ELayoutError : public Exception {
 public:
  using Exception::Exception;
};

}  // namespace vcl
