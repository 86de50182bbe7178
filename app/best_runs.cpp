#include "app/best_runs.h"

#include <sys/wait.h>
#include <unistd.h>

#include <ostream>

#include "vcl/vcl.h"

namespace veltora {
namespace {

Tfrmbest* frmbest = nullptr;

// Digits padded on the left with figure spaces, as wide as a digit in the list's font, so
// that the columns line up.
std::string RightAligned(const std::string& digits, std::size_t width) {
  constexpr std::string_view kFigureSpace = "\u2007";
  std::string padded;
  for (std::size_t i = digits.size(); i < width; ++i) {
    padded += kFigureSpace;
  }
  return padded + digits;
}

}  // namespace

std::string BestRunLine(int rank, const StoredRun& run) {
  // "2026-12-26T14:03:30" shown as "2026/12/26 14:03:30".
  std::string when = run.ended;
  if (when.size() == 19) {
    when[4] = '/';
    when[7] = '/';
    when[10] = ' ';
  }
  return RightAligned(std::to_string(rank), 2) + "位 " +
         RightAligned(std::to_string(run.distance), 6) + "m  " + when + "  " +
         RightAligned(std::to_string(run.seconds / 60), 3) + ":" +
         (run.seconds % 60 < 10 ? "0" : "") + std::to_string(run.seconds % 60);
}

Tfrmbest& OpenBestRuns(const std::filesystem::path& folder, const RunReader& readRuns,
                       const WatchGame& watch, std::ostream& warnings) {
  using vcl::Application;
  if (frmbest == nullptr) {
    Application->CreateOuterForm(frmbest);
  }
  const std::vector<StoredRun> best = folder.empty()
                                          ? std::vector<StoredRun>{}
                                          : BestRuns(folder, IndexOf(folder), readRuns, warnings);
  vcl::TStrings lines;
  for (std::size_t i = 0; i < best.size(); ++i) {
    lines.push_back(BestRunLine(static_cast<int>(i) + 1, best[i]));
  }
  frmbest->lstkiroku->Items = lines;
  frmbest->lstkiroku->ItemIndex = best.empty() ? -1 : 0;
  frmbest->OnWatch = [best, folder, watch](int index) {
    if (index >= 0 && static_cast<std::size_t>(index) < best.size() && watch) {
      watch(folder / best[static_cast<std::size_t>(index)].file);
    }
  };
  frmbest->Show();
  return *frmbest;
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
