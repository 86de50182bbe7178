// Layout resources: the text of a window's form file, compiled into the program, and the
// reader that turns the text into a tree of objects with property lines.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vcl {

struct LayoutResource {
  std::string_view name;  // "miti.dfm", used in messages
  std::string_view text;
};

struct LayoutValue {
  enum class Kind : std::uint8_t { Integer, String, Identifier, Set };
  Kind kind = Kind::Integer;
  std::int64_t integer = 0;
  std::string text;                // String or Identifier
  std::vector<std::string> items;  // Set
};

struct LayoutProperty {
  std::string name;  // may be dotted: "Font.Height"
  LayoutValue value;
  int line = 0;
};

struct LayoutObject {
  std::string name;
  std::string className;
  int line = 0;
  std::vector<LayoutProperty> properties;
  std::vector<LayoutObject> children;
};

// Reads the text; raises ELayoutError "NAME:LINE: reason" for text it cannot read.
LayoutObject ParseLayout(const LayoutResource& resource);

// A description of a value for messages: "'Tahoma'", "clRed", "[fsBold]", "12".
std::string DescribeLayoutValue(const LayoutValue& value);

}  // namespace vcl
