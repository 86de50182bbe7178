// The worker's loop: one game in, its replay's finished runs out, until the board goes.
#include <sys/prctl.h>

#include <csignal>

#include "tools/board/submission.h"
#include "tools/board/workers.h"
#include "tools/replay/runs.h"

namespace veltora::board {

int RunWorker(int fd) {
  // A board killed outright takes its workers with it.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  // The board blocks its ending signals for the thread that waits for them; a worker ends
  // on them at once.
  const sigset_t ending = EndingSignals();
  sigprocmask(SIG_UNBLOCK, &ending, nullptr);
  std::string game;
  while (ReadMessage(fd, kMaxSubmissionBytes, game, std::chrono::steady_clock::time_point::max())) {
    replay::RunsOptions options;
    options.maxTimerEvents = kMaxTimerEvents;
    const replay::RunsResult result = replay::ReplayRuns(game, options);
    Verification verification{result.status, result.error, {}, result.timerEvents};
    for (const replay::FinishedRun& run : result.runs) {
      verification.runs.push_back({run.number, run.distance, run.ended, run.centre});
    }
    if (!WriteMessage(fd, EncodeVerification(verification))) {
      return 1;
    }
  }
  return 0;
}

}  // namespace veltora::board
