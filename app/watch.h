// Watching a recorded game: `veltora --watch FILE [--speed N]` replays the file in windows of
// its own, on the virtual clock paced at real time (N times faster), the player's input shut
// out and every title bar saying it is a replay. Nothing of it is recorded.
#pragma once

#include <iosfwd>
#include <string>

namespace veltora {

// What the title bars add while watching.
inline constexpr std::string_view kWatchingMark = "（再生中）";

// Watches the game in `file` to its end (its final `close`), then returns 0; 1 when the file
// cannot be read or is not a recording, after saying so on `err`; 2 for a recording the
// replay refuses. A recording without its final `close` (the game died) stays on screen at
// its last instant until a window is closed. `argc`/`argv` go to Qt.
int WatchRecordedGame(int& argc, char** argv, const std::string& file, double speed,
                      std::ostream& err);

}  // namespace veltora
