// The program's start-up, the same for the game and the replay tool: whichever backend is
// installed, the same forms are created from the same layouts in the same order.
#pragma once

#include <functional>

namespace veltora {

// Creates the three windows and runs the message loop. Returns 0, or 1 after a start-up
// failure has been shown.
int RunGame();
// The same, with `beforeRun` called once the three windows exist and before the message
// loop starts (the web page's measuring mode sets its start distance there).
int RunGameWith(const std::function<void()>& beforeRun);

// The start-up's exception guard: runs `startUp`; what escapes it is shown with
// Application->ShowException (an exception that is not a vcl::Exception with an empty
// message) and gives 1, so that a failed start is never reported as success.
int RunGuarded(const std::function<void()>& startUp);

}  // namespace veltora
