// The store's reading of what it finds in the games folder, on any bytes: a game file and the
// index beside the games. No crash; a file's name and problem as the warnings print them are
// safe to print; at most the asked-for number of runs comes back.
#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "app/game_store.h"
#include "fuzz/printable.h"

namespace {

// Stands in for the replay: one run per line that says so, as the store would be told.
veltora::FoundRuns FakeRuns(std::string_view text) {
  veltora::FoundRuns found;
  for (std::size_t at = text.find("raise frmkiroku"); at != std::string_view::npos;
       at = text.find("raise frmkiroku", at + 1)) {
    found.runs.push_back({static_cast<long long>(at), "2026-12-26T14:03:09", at % 2 == 0});
  }
  return found;
}

// A folder of the fuzzer's own, made once: the games in it, the index beside them.
const std::filesystem::path& Folder() {
  static const std::filesystem::path games = [] {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "veltora-fuzz-store-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::abort();
    }
    const std::filesystem::path folder = std::filesystem::path(pattern) / "games";
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "sound.game")
        << "game 1.0.0.0 2026-12-26T14:03:07.250+09:00\nclick frmMain.btnstart\nwait 900\n"
           "raise frmkiroku\n";
    return folder;
  }();
  return games;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  fuzz::CheckPrintable(veltora::TerminalSafe(bytes));
  const veltora::GameReading reading = veltora::ReadGame(bytes, FakeRuns);
  fuzz::CheckPrintable(veltora::TerminalSafe(reading.problem));

  // The same bytes as a game of the folder and as its index, read as the window reads them.
  const std::filesystem::path& games = Folder();
  std::ofstream(games / "input.game", std::ios::binary | std::ios::trunc) << bytes;
  std::ofstream(veltora::IndexOf(games), std::ios::binary | std::ios::trunc) << bytes;
  std::ostringstream warnings;
  const auto best = veltora::BestRuns(games, veltora::IndexOf(games), FakeRuns, warnings, 3);
  if (best.size() > 3) {
    std::abort();
  }
  std::istringstream lines(warnings.str());
  for (std::string line; std::getline(lines, line);) {
    fuzz::CheckPrintable(line);
  }
  return 0;
}
