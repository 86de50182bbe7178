#include "app/best_runs.h"

#include <sys/wait.h>
#include <unistd.h>

#include <ostream>

namespace veltora {

Tfrmbest& OpenBestRuns(const std::filesystem::path& folder, const RunReader& readRuns,
                       const WatchGame& watch, std::ostream& warnings) {
  const std::vector<StoredRun> best = folder.empty()
                                          ? std::vector<StoredRun>{}
                                          : BestRuns(folder, IndexOf(folder), readRuns, warnings);
  return ShowBestRuns(best, [folder, watch](const StoredRun& run) {
    if (watch) {
      watch(folder / run.file);
    }
  });
}

bool StartWatcher(const std::string& program, const std::filesystem::path& file) {
  // Everything the child needs, made before it exists: after fork it only execs.
  std::string path = program;
  std::string option = "--watch";
  std::string name = file.string();
  char* argv[] = {path.data(), option.data(), name.data(), nullptr};
  const pid_t child = ::fork();
  if (child < 0) {
    return false;
  }
  if (child == 0) {
    // The grandchild is the watcher: its parent ends at once, so no one need wait for it.
    ::setsid();
    if (::fork() == 0) {
      ::execv(path.c_str(), argv);
      ::_exit(127);
    }
    ::_exit(0);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace veltora
