/*
 * Formats stored runs as text lines and shows them in the best-runs window. ShowBestRuns makes the
 * form once, then at each call refills its list and replaces its watch handler together, so that a
 * list index and the handler's runs stay in step.
 */
#include "app/best_window.h"

#include "vcl/vcl.h"

namespace veltora {
namespace {

Tfrmbest* frmbest = nullptr;

// Digits padded on the left with figure spaces, as wide as a digit in the list's font, so
// that the columns line up.
std::string RightAligned(const std::string& digits, std::size_t width) {
  // Three bytes in UTF-8, so it is added as a string. The width counts digits, not bytes: "65" at
  // width 3 gets one space.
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
  // Text of another length is shown as it stands.
  if (when.size() == 19) {
    when[4] = '/';
    when[7] = '/';
    when[10] = ' ';
  }
  // 65 seconds give "__1:05": the minutes are padded with figure spaces, the seconds with a zero.
  return RightAligned(std::to_string(rank), 2) + "位 " +
         RightAligned(std::to_string(run.distance), 6) + "m  " + when + "  " +
         RightAligned(std::to_string(run.seconds / 60), 3) + ":" +
         (run.seconds % 60 < 10 ? "0" : "") + std::to_string(run.seconds % 60);
}

Tfrmbest& ShowBestRuns(const std::vector<StoredRun>& best, const WatchRun& watch) {
  using vcl::Application;
  if (frmbest == nullptr) {
    Application->CreateOuterForm(frmbest);
  }
  vcl::TStrings lines;
  for (std::size_t i = 0; i < best.size(); ++i) {
    lines.push_back(BestRunLine(static_cast<int>(i) + 1, best[i]));
  }
  frmbest->lstkiroku->Items = lines;
  frmbest->lstkiroku->ItemIndex = best.empty() ? -1 : 0;
  // The handler keeps its own copies, since a click comes after this call has returned. Index -1,
  // nothing selected, does nothing.
  frmbest->OnWatch = [best, watch](int index) {
    if (index >= 0 && static_cast<std::size_t>(index) < best.size() && watch) {
      watch(best[static_cast<std::size_t>(index)]);
    }
  };
  frmbest->Show();
  return *frmbest;
}

}  // namespace veltora
