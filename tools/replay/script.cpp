#include "tools/replay/script.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <unordered_map>

#include "app/version.h"
#include "vcl/controls.h"

namespace veltora::replay {
namespace {

struct CodePoint {
  std::uint32_t code = 0;
  std::size_t length = 0;  // in bytes
};

// The code point that starts at text[i], or nothing where no valid UTF-8 starts.
std::optional<CodePoint> DecodeAt(std::string_view text, std::size_t i) {
  const auto c = static_cast<unsigned char>(text[i]);
  if (c < 0x80) {
    return CodePoint{c, 1};
  }
  std::size_t length = 0;
  std::uint32_t min = 0;
  std::uint32_t code = 0;
  if ((c & 0xE0) == 0xC0) {
    length = 2;
    min = 0x80;
    code = c & 0x1Fu;
  } else if ((c & 0xF0) == 0xE0) {
    length = 3;
    min = 0x800;
    code = c & 0x0Fu;
  } else if ((c & 0xF8) == 0xF0) {
    length = 4;
    min = 0x10000;
    code = c & 0x07u;
  } else {
    return std::nullopt;
  }
  if (i + length > text.size()) {
    return std::nullopt;
  }
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[i + k]);
    if ((next & 0xC0) != 0x80) {
      return std::nullopt;
    }
    code = (code << 6) | (next & 0x3Fu);
  }
  // Overlong forms, UTF-16 surrogates and code points past U+10FFFF are not UTF-8.
  if (code < min || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) {
    return std::nullopt;
  }
  return CodePoint{code, length};
}

std::string Hex(std::uint32_t value, int digits) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out(static_cast<std::size_t>(digits), '0');
  for (int i = digits - 1; i >= 0; --i, value >>= 4) {
    out[static_cast<std::size_t>(i)] = kDigits[value & 0xF];
  }
  return out;
}

// The controls that reorder the text after them on a terminal that lays out both directions:
// the marks U+061C, U+200E and U+200F, the embeddings and overrides U+202A to U+202E, the
// isolates U+2066 to U+2069.
bool IsBidiControl(std::uint32_t code) {
  return code == 0x061C || code == 0x200E || code == 0x200F || (code >= 0x202A && code <= 0x202E) ||
         (code >= 0x2066 && code <= 0x2069);
}

// How a code point shows in a message: as itself, or escaped when it would not show or would
// disturb the terminal (controls, bidirectional controls, the byte-order mark).
void AppendVisible(std::string& out, std::string_view utf8, std::uint32_t code) {
  switch (code) {
    case '\\':
      out += "\\\\";
      return;
    case '\t':
      out += "\\t";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    default:
      break;
  }
  if (code < 0x20 || code == 0x7F) {
    out.append("\\x").append(Hex(code, 2));
  } else if ((code >= 0x80 && code <= 0x9F) || code == 0xFEFF || IsBidiControl(code)) {
    out.append("\\u{").append(Hex(code, 4)).append("}");
  } else {
    out.append(utf8);
  }
}

// Appends `text` with each character visible (bytes that are not UTF-8 as \xHH), cut after
// `most` characters with "…".
void AppendEscaped(std::string& out, std::string_view text, int most) {
  int characters = 0;
  for (std::size_t i = 0; i < text.size();) {
    if (characters == most) {
      out += "…";
      return;
    }
    ++characters;
    if (const auto point = DecodeAt(text, i)) {
      AppendVisible(out, text.substr(i, point->length), point->code);
      i += point->length;
    } else {
      out.append("\\x").append(Hex(static_cast<unsigned char>(text[i]), 2));
      ++i;
    }
  }
}

// How many multiples of 2^32 the line number has passed: the steps keep the rest.
std::size_t WrapsBelow(LineNumber line) {
  return static_cast<std::size_t>(static_cast<std::uint64_t>(line) >> 32);
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

// Words separated by one or more spaces.
std::vector<std::string_view> SplitWords(std::string_view text) {
  std::vector<std::string_view> words;
  std::size_t pos = 0;
  while (pos < text.size()) {
    if (text[pos] == ' ') {
      ++pos;
      continue;
    }
    const std::size_t end = std::min(text.find(' ', pos), text.size());
    words.push_back(text.substr(pos, end - pos));
    pos = end;
  }
  return words;
}

// "A.B" -> {"A", "B"}; the last part takes the rest of the text, dots included.
std::vector<std::string> SplitDotted(std::string_view text, std::size_t parts) {
  std::vector<std::string> out;
  while (out.size() + 1 < parts) {
    const std::size_t dot = text.find('.');
    if (dot == std::string_view::npos) {
      break;
    }
    out.emplace_back(text.substr(0, dot));
    text.remove_prefix(dot + 1);
  }
  out.emplace_back(text);
  return out;
}

bool NoneEmpty(const std::vector<std::string>& parts) {
  return std::none_of(parts.begin(), parts.end(), [](const std::string& p) { return p.empty(); });
}

class LineParser {
 public:
  LineParser(Script& script, LineNumber line) : script_(script), line_(line) {}

  void Parse(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) {
      text.remove_prefix(1);
    }
    if (text.empty() || text.front() == '#') {
      return;
    }
    const std::size_t space = std::min(text.find(' '), text.size());
    const std::string_view word = text.substr(0, space);
    const std::string_view rest = text.substr(space);
    if (word == "set") {
      ParseSet(rest);
      return;
    }
    const std::vector<std::string_view> args = SplitWords(rest);
    Command command;
    command.line = line_;
    if (word == "game") {
      return ParseHeader(args);
    }
    if (word == "wait" || word == "hold") {
      // `hold MS LATE` is the recorder's late wake-up in one line, `hold MS LATE THEN` the
      // same with the wait after it (see Runner::Hold).
      const std::size_t most = word == "hold" ? 3 : 1;
      if (args.empty() || args.size() > most) {
        return Fail(word == "hold" ? "hold takes MS, MS and LATE, or MS, LATE and THEN, in "
                                     "milliseconds"
                                   : "wait takes one number of milliseconds");
      }
      std::optional<std::int64_t> numbers[3];
      for (std::size_t i = 0; i < args.size(); ++i) {
        numbers[i] = args[i].size() <= 15
                         ? vcl::DigitsValue(args[i], std::numeric_limits<std::int64_t>::max())
                         : std::nullopt;
        if (!numbers[i]) {
          return Fail(Quoted(args[i]) + " is not a number of milliseconds (1 to 15 digits)");
        }
      }
      command.kind = word == "wait" ? CommandKind::Wait : CommandKind::Hold;
      command.ms = *numbers[0];
      if (args.size() >= 2) {
        command.late = *numbers[1];
      }
      if (args.size() == 3) {
        command.then = *numbers[2];
      }
      // A late wake-up moves the clock on; one of no time says nothing. With its wait, a span
      // of 0 says the late tick was due at once: `hold 0 LATE THEN` holds LATE.
      const bool heldNothing = command.then ? command.ms + *command.late == 0 : command.ms == 0;
      if (command.kind == CommandKind::Hold && heldNothing) {
        return Fail("hold takes at least 1 millisecond");
      }
    } else if (word == "click") {
      const std::vector<std::string> parts =
          args.size() == 1 ? SplitDotted(args[0], 2) : std::vector<std::string>{};
      if (parts.size() != 2 || !NoneEmpty(parts) || parts[1].find('.') != std::string::npos) {
        return Fail("click takes one FORM.BUTTON");
      }
      command.kind = CommandKind::Click;
      command.form = parts[0];
      command.control = parts[1];
    } else if (word == "close" || word == "raise") {
      if (args.size() != 1) {
        return Fail(std::string(word) + " takes one FORM");
      }
      command.kind = word == "close" ? CommandKind::Close : CommandKind::Raise;
      command.form = args[0];
    } else if (word == "ok" || word == "dump") {
      if (!args.empty()) {
        return Fail(std::string(word) + " takes nothing after it");
      }
      command.kind = word == "ok" ? CommandKind::Ok : CommandKind::Dump;
    } else {
      return Fail("unknown command " + Quoted(word));
    }
    script_.commands.push_back(std::move(command));
  }

 private:
  // set FORM.CONTROL.PROP VALUE: the value is the rest of the line after one space.
  void ParseSet(std::string_view rest) {
    std::size_t pos = 0;
    while (pos < rest.size() && rest[pos] == ' ') {
      ++pos;
    }
    const std::size_t end = std::min(rest.find(' ', pos), rest.size());
    const std::string_view key = rest.substr(pos, end - pos);
    const std::vector<std::string> parts = SplitDotted(key, 3);
    if (parts.size() != 3 || !NoneEmpty(parts)) {
      return Fail("set takes FORM.CONTROL.PROP and a value");
    }
    Command command;
    command.kind = CommandKind::Set;
    command.line = line_;
    command.form = parts[0];
    command.control = parts[1];
    command.property = parts[2];
    if (end < rest.size()) {
      command.value = std::string(rest.substr(end + 1));
    }
    script_.commands.push_back(std::move(command));
  }

  // game VERSION START: the header of a recorded game, on line 1 only.
  void ParseHeader(const std::vector<std::string_view>& args) {
    if (line_ != 1) {
      return Fail("game is only allowed on line 1");
    }
    if (args.size() != 2) {
      return Fail("game takes a VERSION and a START");
    }
    std::string problem;
    script_.header = ParseGameHeader(args[0], args[1], kVersion, problem);
    if (!script_.header) {
      Fail(std::move(problem));
    }
  }

  void Fail(std::string reason) { script_.problems.push_back({line_, std::move(reason)}); }

  Script& script_;
  LineNumber line_;
};

vcl::TForm* FindForm(const std::vector<std::unique_ptr<vcl::TForm>>& forms, std::string_view name) {
  for (const auto& form : forms) {
    if (form->Name == name) {
      return form.get();
    }
  }
  return nullptr;
}

// Why the command cannot run on these forms, or nothing when it can; fills in its targets.
std::optional<std::string> Resolve(Command& command,
                                   const std::vector<std::unique_ptr<vcl::TForm>>& forms) {
  if (command.kind != CommandKind::Click && command.kind != CommandKind::Close &&
      command.kind != CommandKind::Raise && command.kind != CommandKind::Set) {
    return std::nullopt;
  }
  command.window = FindForm(forms, command.form);
  if (command.window == nullptr) {
    return "unknown window " + Quoted(command.form);
  }
  if (command.kind == CommandKind::Close || command.kind == CommandKind::Raise) {
    return std::nullopt;
  }
  command.component = command.window->FindComponent(command.control);
  const std::string path = command.form + "." + command.control;
  if (command.component == nullptr) {
    return command.form + " has no control " + Quoted(command.control);
  }
  const std::string_view className = command.component->ClassName();
  if (command.kind == CommandKind::Click) {
    if (dynamic_cast<vcl::TButton*>(command.component) == nullptr) {
      return path + " is a " + std::string(className) + ", not a TButton";
    }
    return std::nullopt;
  }
  // `set` writes only what the dump shows.
  const vcl::PublishedProperty* property = command.component->Class().Find(command.property);
  if (property == nullptr || !property->Dumped()) {
    return path + " (" + std::string(className) + ") has no property " + Quoted(command.property);
  }
  auto write = property->fromScript(command.value);
  if (!write) {
    return Quoted(command.value) + " does not fit " + path + "." + command.property + ": " +
           std::string(property->scriptExpects);
  }
  command.published = property;
  command.write = std::move(*write);
  return std::nullopt;
}

}  // namespace

std::string Quoted(std::string_view text) {
  std::string quoted(1, '\'');
  AppendEscaped(quoted, text, kQuotedLength);
  quoted += '\'';
  return quoted;
}

std::string Escaped(std::string_view text) {
  std::string escaped;
  AppendEscaped(escaped, text, std::numeric_limits<int>::max());
  return escaped;
}

std::optional<LineNumber> FirstNonUtf8Line(std::string_view text) {
  LineNumber line = 1;
  for (std::size_t i = 0; i < text.size();) {
    const auto point = DecodeAt(text, i);
    if (!point) {
      return line;
    }
    line += point->code == '\n' ? 1 : 0;
    i += point->length;
  }
  return std::nullopt;
}

Script ParseScript(std::string_view text) {
  ScriptParser parser;
  std::size_t pos = 0;
  while (pos < text.size()) {
    const std::size_t end = std::min(text.find('\n', pos), text.size());
    parser.AddLine(text.substr(pos, end - pos));
    pos = end + 1;
  }
  return parser.Finish();
}

void Script::AddStep(std::uint32_t command, LineNumber line) {
  while (lineWraps.size() < WrapsBelow(line)) {
    lineWraps.push_back(steps.size());
  }
  steps.push_back({command, static_cast<std::uint32_t>(line)});
}

LineNumber Script::LineOf(std::size_t step) const {
  const auto wraps = std::upper_bound(lineWraps.begin(), lineWraps.end(), step) - lineWraps.begin();
  return (static_cast<LineNumber>(wraps) << 32) | steps[step].lineLow;
}

void ScriptParser::AddLine(std::string_view text) {
  if (!text.empty() && text.back() == '\r') {
    text.remove_suffix(1);
  }
  // The length first: a reader keeps only the start of a long line, which may end inside a
  // UTF-8 sequence.
  if (text.size() > kMaxLineBytes) {
    AddLongLine();
    return;
  }
  if (stopped_) {
    return;
  }
  ++line_;
  // A '\n' never stands inside a UTF-8 sequence, so the check can go line by line.
  if (FirstNonUtf8Line(text)) {
    nonUtf8Line_ = line_;
    stopped_ = true;
    return;
  }
  if (const auto seen = known_.find(text); seen != known_.end()) {
    script_.AddStep(seen->second, line_);
    return;
  }
  const std::size_t before = script_.commands.size();
  LineParser(script_, line_).Parse(text);
  if (script_.commands.size() > before) {
    const auto index = static_cast<std::uint32_t>(before);
    known_.emplace(text, index);
    script_.AddStep(index, line_);
  }
}

void ScriptParser::AddLongLine() {
  if (stopped_) {
    return;
  }
  ++line_;
  script_.problems.push_back(
      {line_, "the line is longer than " + std::to_string(kMaxLineBytes) + " bytes"});
  stopped_ = true;
}

void ResolveScript(Script& script, const std::vector<std::unique_ptr<vcl::TForm>>& forms) {
  std::vector<std::optional<std::string>> problems;
  problems.reserve(script.commands.size());
  for (Command& command : script.commands) {
    problems.push_back(Resolve(command, forms));
  }
  // Every line of a command that cannot run is reported; the others stay, in order, moved
  // up in place (a long script's steps are most of its memory).
  std::vector<std::size_t> keptWraps;
  std::size_t kept = 0;
  for (std::size_t i = 0; i < script.steps.size(); ++i) {
    const LineNumber line = script.LineOf(i);
    const Script::Step step = script.steps[i];
    if (const auto& problem = problems[step.command]) {
      script.problems.push_back({line, *problem});
      continue;
    }
    while (keptWraps.size() < WrapsBelow(line)) {
      keptWraps.push_back(kept);
    }
    script.steps[kept++] = step;
  }
  script.steps.resize(kept);
  script.lineWraps = std::move(keptWraps);
  std::stable_sort(script.problems.begin(), script.problems.end(),
                   [](const Problem& a, const Problem& b) { return a.line < b.line; });
}

}  // namespace veltora::replay
