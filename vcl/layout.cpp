/*
 * Reads the text of a layout resource into a tree of objects with typed property values. Parse
 * goes line by line: an object line opens a level, 'end' closes it, and any other text must be a
 * property of the innermost open object. ParsePropertyLine splits name from value, and ParseValue
 * picks the kind from the first character. The first problem raises ELayoutError with the resource
 * name and line_, so line_ must match the line being read. DescribeLayoutValue turns a value back
 * into text for error messages.
 */
#include "vcl/layout.h"

#include <cctype>

#include "vcl/exception.h"

namespace vcl {
namespace {

// 'text', built by appending: GCC 12 misreads "'" + std::string(...) at -O3 (-Wrestrict).
std::string Quoted(std::string_view text) {
  std::string quoted(1, '\'');
  quoted.append(text);
  quoted.push_back('\'');
  return quoted;
}

bool IsIdentStart(char c) {
  // The cast matters: isalpha is undefined for a negative char, which UTF-8 bytes can be.
  return std::isalpha(static_cast<unsigned char>(c)) || c == '_';
}
bool IsIdentChar(char c) {
  return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Writes one code point as one to four UTF-8 bytes, the lead byte's high bits telling the length;
// 0x3042 becomes E3 81 82. The caller has already ruled out surrogates and codes above 0x10FFFF.
void AppendUtf8(std::string& out, unsigned code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code >> 18));
    out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

class Parser {
 public:
  explicit Parser(const LayoutResource& resource) : resource_(resource) {}

  LayoutObject Parse() {
    // The path from the root to the innermost open object. The pointers stay valid as children are
    // added, because a list grows only while its owner is the innermost object, when none of its
    // elements is on this path.
    std::vector<LayoutObject*> open;
    LayoutObject root;
    bool haveRoot = false;
    bool rootClosed = false;
    std::string_view rest = resource_.text;
    while (!rest.empty()) {
      ++line_;
      const auto newline = rest.find('\n');
      std::string_view text = rest.substr(0, newline);
      rest = newline == std::string_view::npos ? std::string_view{} : rest.substr(newline + 1);
      // Trim takes only spaces and tabs, so the carriage return of a CRLF line has to go first.
      if (!text.empty() && text.back() == '\r') {
        text.remove_suffix(1);
      }
      text = Trim(text);
      if (text.empty()) {
        continue;
      }
      if (rootClosed) {
        Fail("text after the last 'end'");
      }
      // The separator is part of the test, so a property whose name merely begins with 'object' is
      // still read as a property.
      if (text.starts_with("object ") || text.starts_with("object\t")) {
        LayoutObject object = ParseObjectLine(text.substr(7));
        if (!haveRoot) {
          root = std::move(object);
          haveRoot = true;
          open.push_back(&root);
        } else {
          open.back()->children.push_back(std::move(object));
          open.push_back(&open.back()->children.back());
        }
      } else if (text == "end") {
        if (open.empty()) {
          Fail("'end' without an object");
        }
        open.pop_back();
        // Closing the root ends the layout; after it only blank lines are accepted.
        rootClosed = open.empty();
      } else {
        if (open.empty()) {
          Fail("a layout starts with 'object NAME: CLASS'");
        }
        open.back()->properties.push_back(ParsePropertyLine(text));
      }
    }
    if (!haveRoot) {
      Fail("the layout is empty");
    }
    if (!open.empty()) {
      // Points the error at the line that opened the object, not at the end of the text.
      line_ = open.back()->line;
      Fail("object '" + open.back()->name + "' has no 'end'");
    }
    return root;
  }

 private:
  [[noreturn]] void Fail(const std::string& reason) const {
    throw ELayoutError(std::string(resource_.name) + ":" + std::to_string(line_) + ": " + reason);
  }

  static std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) {
      s.remove_prefix(1);
    }
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) {
      s.remove_suffix(1);
    }
    return s;
  }

  // "NAME: CLASS"
  LayoutObject ParseObjectLine(std::string_view text) {
    text = Trim(text);
    // Splits at the first colon; a second one lands in the class name and fails the identifier
    // check, as does an empty name or class.
    const auto colon = text.find(':');
    if (colon == std::string_view::npos) {
      Fail("expected 'object NAME: CLASS'");
    }
    LayoutObject object;
    object.name = std::string(Trim(text.substr(0, colon)));
    object.className = std::string(Trim(text.substr(colon + 1)));
    object.line = line_;
    if (!IsIdentifier(object.name) || !IsIdentifier(object.className)) {
      Fail("expected 'object NAME: CLASS'");
    }
    return object;
  }

  static bool IsIdentifier(std::string_view s) {
    if (s.empty() || !IsIdentStart(s.front())) {
      return false;
    }
    for (char c : s) {
      if (!IsIdentChar(c)) {
        return false;
      }
    }
    return true;
  }

  LayoutProperty ParsePropertyLine(std::string_view text) {
    // Only the first '=' splits, so a string value may contain more of them.
    const auto equals = text.find('=');
    if (equals == std::string_view::npos) {
      Fail("expected 'NAME = VALUE', 'object' or 'end', not " + Quoted(text));
    }
    LayoutProperty property;
    property.name = std::string(Trim(text.substr(0, equals)));
    property.line = line_;
    std::string_view dotted = property.name;
    // Checks each part between dots, so Constraints.MinWidth passes while 'Font.' fails on its
    // empty last part.
    for (;;) {
      const auto dot = dotted.find('.');
      if (!IsIdentifier(dotted.substr(0, dot))) {
        Fail(Quoted(property.name) + " is not a property name");
      }
      if (dot == std::string_view::npos) {
        break;
      }
      dotted.remove_prefix(dot + 1);
    }
    property.value = ParseValue(Trim(text.substr(equals + 1)));
    return property;
  }

  LayoutValue ParseValue(std::string_view text) {
    LayoutValue value;
    if (text.empty()) {
      Fail("a value is missing");
    }
    const char first = text.front();
    if (first == '\'' || first == '#') {
      value.kind = LayoutValue::Kind::String;
      value.text = ParseString(text);
    } else if (first == '[') {
      value.kind = LayoutValue::Kind::Set;
      // Also rejects a lone '[', whose last character is that same bracket, so the substr below
      // has two brackets to strip.
      if (text.back() != ']') {
        Fail("a set ends with ']'");
      }
      std::string_view items = Trim(text.substr(1, text.size() - 2));
      while (!items.empty()) {
        const auto comma = items.find(',');
        const std::string_view item = Trim(items.substr(0, comma));
        if (!IsIdentifier(item)) {
          Fail(Quoted(item) + " is not a set member");
        }
        value.items.emplace_back(item);
        items = comma == std::string_view::npos ? std::string_view{} : items.substr(comma + 1);
        // Without this, [a,] would pass as [a], since the loop ends on an empty remainder. [] is a
        // valid empty set.
        if (comma != std::string_view::npos && Trim(items).empty()) {
          Fail("a set member is missing after ','");
        }
      }
    } else if (first == '-' || first == '$' || std::isdigit(static_cast<unsigned char>(first))) {
      value.kind = LayoutValue::Kind::Integer;
      value.integer = ParseInteger(text);
    } else if (IsIdentifier(text)) {
      value.kind = LayoutValue::Kind::Identifier;
      value.text = std::string(text);
    } else {
      Fail("cannot read the value " + Quoted(text));
    }
    return value;
  }

  std::int64_t ParseInteger(std::string_view text) {
    const bool negative = text.front() == '-';
    std::string_view digits = negative ? text.substr(1) : text;
    const bool hex = !digits.empty() && digits.front() == '$';
    if (hex) {
      digits.remove_prefix(1);
    }
    // Twelve digits, even hexadecimal ones, stay below 2^48, so the 64-bit value cannot overflow.
    // The check also catches a bare '-' or '$'.
    if (digits.empty() || digits.size() > 12) {
      Fail(Quoted(text) + " is not a number");
    }
    std::int64_t value = 0;
    for (char c : digits) {
      int digit = -1;
      if (c >= '0' && c <= '9') {
        digit = c - '0';
      } else if (hex && std::isxdigit(static_cast<unsigned char>(c))) {
        // Maps a to f, in either case, to 10 to 15: $1F is 1 * 16 + 15 = 31, and -$1F gives -31.
        digit = std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
      }
      if (digit < 0) {
        Fail(Quoted(text) + " is not a number");
      }
      value = value * (hex ? 16 : 10) + digit;
    }
    return negative ? -value : value;
  }

  // 'text' with '' for a quote, and #NNN character codes, in any sequence.
  std::string ParseString(std::string_view text) {
    // Each round consumes one quoted run or one character code, and the pieces join without a
    // separator: 'It''s'#33 yields It's!.
    std::string out;
    std::size_t i = 0;
    while (i < text.size()) {
      if (text[i] == '\'') {
        ++i;
        for (;;) {
          if (i >= text.size()) {
            Fail("a string is not closed with '");
          }
          if (text[i] == '\'') {
            // Two quotes in a row stand for one quote and the run goes on; a single one closes it.
            if (i + 1 < text.size() && text[i + 1] == '\'') {
              out += '\'';
              i += 2;
              continue;
            }
            ++i;
            break;
          }
          out += text[i++];
        }
      } else if (text[i] == '#') {
        ++i;
        unsigned code = 0;
        const std::size_t start = i;
        // Seven digits are enough for 0x10FFFF (1114111) and keep code far from overflowing.
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) &&
               i - start < 7) {
          code = code * 10 + static_cast<unsigned>(text[i] - '0');
          ++i;
        }
        if (i == start || code > 0x10FFFF) {
          Fail("a character code follows '#'");
        }
        // Half of a UTF-16 pair is no character on its own and has no UTF-8 form.
        if (code >= 0xD800 && code <= 0xDFFF) {
          // Appended piece by piece: g++ 12 at -O3 warns falsely (-Wrestrict) on "#" + string.
          std::string message = "#";
          message += std::to_string(code);
          message += " is a UTF-16 surrogate, not a character";
          Fail(message);
        }
        AppendUtf8(out, code);
      } else {
        Fail("unexpected text after a string: " + Quoted(text.substr(i)));
      }
    }
    return out;
  }

  const LayoutResource& resource_;
  int line_ = 0;
};

}  // namespace

LayoutObject ParseLayout(const LayoutResource& resource) {
  return Parser(resource).Parse();
}

// Text is shown as the parser understood it, not as written: $1F reads 31 and a doubled quote
// reads as one.
std::string DescribeLayoutValue(const LayoutValue& value) {
  switch (value.kind) {
    case LayoutValue::Kind::Integer:
      return std::to_string(value.integer);
    case LayoutValue::Kind::String:
      return Quoted(value.text);
    case LayoutValue::Kind::Identifier:
      return value.text;
    case LayoutValue::Kind::Set: {
      std::string out = "[";
      for (std::size_t i = 0; i < value.items.size(); ++i) {
        out += (i ? ", " : "") + value.items[i];
      }
      return out + "]";
    }
  }
  return {};
}

}  // namespace vcl
