// The program's start-up, the same for the game and the replay tool: whichever backend is
// installed, the same forms are created from the same layouts in the same order.
#pragma once

namespace veltora {

// Creates the three windows and runs the message loop. Returns 0, or 1 after a start-up
// failure has been shown.
int RunGame();

}  // namespace veltora
