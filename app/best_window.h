// The best-runs window as the desktop and the page fill it: one line per run, best first, the
// watch button handing the chosen run on. Where the runs come from is the caller's business.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/game_store.h"
#include "forms/best/best.h"

namespace veltora {

// A line of the list: rank, distance, the date and time the run ended, its duration, the
// numbers padded with figure spaces (here '_'): "_1位 __1234m  2026/12/26 14:03:30  __1:05".
std::string BestRunLine(int rank, const StoredRun& run);

// Watches the run the watch button chose.
using WatchRun = std::function<void(const StoredRun& run)>;

// Shows the best-runs window (made at the first call, beside the game's windows and out of
// their order) listing `best` as it is ordered, the first line selected; the watch button
// hands the selected run to `watch`. Needs the running application.
Tfrmbest& ShowBestRuns(const std::vector<StoredRun>& best, const WatchRun& watch);

}  // namespace veltora
