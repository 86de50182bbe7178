// Replay scripts: one command a line, read and checked in full before anything runs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "tools/replay/header.h"
#include "vcl/component_class.h"
#include "vcl/form.h"
#include "vcl/timer_queue.h"

namespace veltora::replay {

enum class CommandKind { Wait, Hold, Click, Close, Ok, Raise, Set, Dump };

// Script lines are numbered from 1, without limit.
using LineNumber = std::int64_t;

// The most bytes a script line may hold (a CR before its line feed not counted).
inline constexpr std::size_t kMaxLineBytes = 65536;

struct Command {
  CommandKind kind = CommandKind::Dump;
  LineNumber line = 0;
  vcl::Millis ms = 0;  // wait, hold
  // hold MS LATE: the lateness of the tick due where the span MS ends.
  std::optional<vcl::Millis> late;
  // hold MS LATE THEN: the wait that follows the late wake-up, in the same line.
  std::optional<vcl::Millis> then;

  // As written: FORM (click, close, raise, set), CONTROL (click, set), PROP and VALUE (set).
  std::string form;
  std::string control;
  std::string property;
  std::string value;

  // Filled in by ResolveScript once the windows exist.
  vcl::TForm* window = nullptr;
  vcl::TComponent* component = nullptr;
  const vcl::PublishedProperty* published = nullptr;
  vcl::PublishedProperty::Write write;  // set
};

// A line the checker rejects, reported as "LINE: reason".
struct Problem {
  LineNumber line = 0;
  std::string reason;
};

struct Script {
  // Each different command once, with the line it first stands on: a long script repeats a
  // few commands many times, and a step costs 8 bytes where a command costs some hundreds.
  std::vector<Command> commands;
  // The script in its order: which of the commands, and the low 32 bits of its line (LineOf
  // gives the whole number).
  struct Step {
    std::uint32_t command = 0;
    std::uint32_t lineLow = 0;
  };
  std::vector<Step> steps;
  // The index of the step at which the line numbers pass each multiple of 2^32, in order.
  std::vector<std::size_t> lineWraps;
  std::vector<Problem> problems;     // in line order
  std::optional<GameHeader> header;  // line 1 of a recorded game

  // Appends a step; lines come in increasing order.
  void AddStep(std::uint32_t command, LineNumber line);
  LineNumber LineOf(std::size_t step) const;
};

// `text` in single quotes for a message, safe to print: control characters, bidirectional
// controls, a byte-order mark and bytes that are not UTF-8 escaped visibly (\r, \x00,
// \u{202E}, \u{FEFF}, \xFF), a backslash doubled, and a text of more than kQuotedLength
// characters cut there with "…".
inline constexpr int kQuotedLength = 40;
std::string Quoted(std::string_view text);

// `text` escaped as Quoted does, but whole and without quotes: for a name the reader needs in
// full, such as a file's path. A name of printable characters without a backslash stays as is.
std::string Escaped(std::string_view text);

// The number of the first line that is not valid UTF-8, if any.
std::optional<LineNumber> FirstNonUtf8Line(std::string_view text);

// Splits the text into commands and checks what needs no window: the length of a line, the
// command words, the number of words, the milliseconds of `wait`. Lines of the same text share
// one command; a line too long is the last one read.
Script ParseScript(std::string_view text);

// The same, fed one line at a time as the text is read, so that the whole text need never be
// held: the UTF-8 check and the parse go line by line.
class ScriptParser {
 public:
  ScriptParser() = default;
  // Counts on from `linesBefore` lines already read elsewhere.
  explicit ScriptParser(LineNumber linesBefore) : line_(linesBefore) {}
  // One line, without its '\n'.
  void AddLine(std::string_view text);
  // One line longer than kMaxLineBytes, of which the reader kept no more than that: a problem
  // of the script, and the last line parsed.
  void AddLongLine();
  // The first line that is not UTF-8; from there on lines are no longer parsed.
  std::optional<LineNumber> NonUtf8Line() const { return nonUtf8Line_; }
  // Whether further lines would be ignored: after one that is not UTF-8 or too long.
  bool Stopped() const { return stopped_; }
  Script Finish() { return std::move(script_); }

 private:
  Script script_;
  LineNumber line_ = 0;
  std::optional<LineNumber> nonUtf8Line_;
  bool stopped_ = false;
  // The lines seen so far that made a command, and which command; found by a view.
  struct TextHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view text) const {
      return std::hash<std::string_view>{}(text);
    }
  };
  std::unordered_map<std::string, std::uint32_t, TextHash, std::equal_to<>> known_;
};

// Names each command's window, control and property among the created forms, and checks that
// a clicked control is a button and that a `set` value fits its property.
void ResolveScript(Script& script, const std::vector<std::unique_ptr<vcl::TForm>>& forms);

}  // namespace veltora::replay
