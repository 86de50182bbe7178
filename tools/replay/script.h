// Replay scripts: one command a line, read and checked in full before anything runs.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vcl/component_class.h"
#include "vcl/form.h"
#include "vcl/timer_queue.h"

namespace veltora::replay {

enum class CommandKind { Wait, Click, Close, Ok, Set, Dump };

struct Command {
  CommandKind kind = CommandKind::Dump;
  int line = 0;
  vcl::Millis ms = 0;  // wait

  // As written: FORM (click, close, set), CONTROL (click, set), PROP and VALUE (set).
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
  int line = 0;
  std::string reason;
};

struct Script {
  std::vector<Command> commands;
  std::vector<Problem> problems;  // in line order
};

// `text` in single quotes for a message, safe to print: control characters, a byte-order mark
// and bytes that are not UTF-8 escaped visibly (\r, \x00, \u{FEFF}, \xFF), a backslash doubled,
// and a text of more than kQuotedLength characters cut there with "…".
inline constexpr int kQuotedLength = 40;
std::string Quoted(std::string_view text);

// The number of the first line that is not valid UTF-8, if any.
std::optional<int> FirstNonUtf8Line(std::string_view text);

// Splits the text into commands and checks what needs no window: the command words, the
// number of words, the milliseconds of `wait`.
Script ParseScript(std::string_view text);

// Names each command's window, control and property among the created forms, and checks that
// a clicked control is a button and that a `set` value fits its property.
void ResolveScript(Script& script, const std::vector<std::unique_ptr<vcl::TForm>>& forms);

}  // namespace veltora::replay
