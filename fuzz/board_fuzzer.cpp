// The board's checks of what a client sends, on any bytes: no crash; a game taken is taken
// again, with the same key, when written in its own canonical form under another start; every
// reason given is printable.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <variant>

#include "fuzz/printable.h"
#include "tools/board/submission.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace veltora::board;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto name = CheckName(text.substr(0, 64));
  if (const auto* refusal = std::get_if<Refusal>(&name)) {
    fuzz::CheckPrintable(refusal->reason);
  }
  const auto checked = CheckRecordedGame(text);
  if (const auto* refusal = std::get_if<Refusal>(&checked)) {
    fuzz::CheckPrintable(refusal->reason);
    return 0;
  }
  const CheckedGame& game = std::get<CheckedGame>(checked);
  const std::size_t firstLine = game.canonical.find('\n');
  if (!game.canonical.starts_with("game ") || firstLine == std::string::npos ||
      game.holdMs * kHoldShareDivisor > game.totalMs) {
    std::abort();
  }
  const std::string again = game.canonical.substr(0, firstLine) + " 2000-01-01T00:00:00.000-01:00" +
                            game.canonical.substr(firstLine);
  const auto rechecked = CheckRecordedGame(again);
  const auto* same = std::get_if<CheckedGame>(&rechecked);
  if (same == nullptr || same->key != game.key || same->canonical != game.canonical) {
    std::abort();
  }
  return 0;
}
