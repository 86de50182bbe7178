// The best-runs window of the desktop and the page: filled from the store when it opens, its
// watch button starting a watcher. Only their entry points make it; the replay tool never does.
#pragma once

#include <string>
#include <vector>

#include "app/best_window.h"
#include "app/game_store.h"
#include "forms/best/best.h"

namespace veltora {

// Watches a game's file: what the watch button does with the run it chose.
using WatchGame = std::function<void(const std::filesystem::path& file)>;

// Opens the best-runs window (made at the first call, beside the game's windows and out of
// their order), its list read afresh from `folder` through `readRuns`; the watch button hands
// the selected run's game to `watch`. Skipped files are warned of on `warnings`. Needs the
// running application.
Tfrmbest& OpenBestRuns(const std::filesystem::path& folder, const RunReader& readRuns,
                       const WatchGame& watch, std::ostream& warnings);

// Starts `program --watch FILE` on its own, not waited for: the watcher outlives nothing of
// this process. False when it could not be started.
bool StartWatcher(const std::string& program, const std::filesystem::path& file);

}  // namespace veltora
