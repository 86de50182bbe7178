#include "tools/replay/pictures.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <vector>

namespace veltora::replay {
namespace {

namespace fs = std::filesystem;

constexpr const char kPictureProgram[] = "veltora-replay-pictures";

// Beside veltora-replay in the build tree; where the install puts it, relative to the
// installed veltora-replay.
std::vector<fs::path> PictureProgramPlaces() {
  std::error_code ignored;
  const fs::path self = fs::read_symlink("/proc/self/exe", ignored);
  if (self.empty()) {
    return {};
  }
  const fs::path dir = self.parent_path();
  return {dir / kPictureProgram, (dir / VELTORA_PICTURE_PROGRAM_FROM_BINDIR).lexically_normal()};
}

}  // namespace

std::optional<std::string> PictureFolderProblem(const std::string& dir) {
  std::error_code error;
  const fs::file_status status = fs::status(dir, error);
  if (!fs::exists(status)) {
    return "no such folder";
  }
  if (!fs::is_directory(status)) {
    return "not a folder";
  }
  // Writable in fact, for whoever runs it (root too, and on a read-only mount): a file is
  // made there and removed again.
  std::string probe = (fs::path(dir) / ".veltora-replay-XXXXXX").string();
  const int fd = ::mkstemp(probe.data());
  if (fd < 0) {
    return std::string("cannot write there: ") + std::strerror(errno);
  }
  ::close(fd);
  ::unlink(probe.c_str());
  return std::nullopt;
}

std::string PicturePath(const std::string& dir, int dump, std::string_view name) {
  char number[16];
  std::snprintf(number, sizeof number, "%04d", dump);
  return (fs::path(dir) / (std::string(number) + "-" + std::string(name) + ".png")).string();
}

int RunPictureProgram(char** argv) {
  const std::vector<fs::path> places = PictureProgramPlaces();
  for (const fs::path& place : places) {
    ::execv(place.c_str(), argv);
  }
  std::cerr << "veltora-replay: --pictures needs " << kPictureProgram << ", which is not";
  for (std::size_t i = 0; i < places.size(); ++i) {
    std::cerr << (i == 0 ? " in " : " nor in ") << places[i].parent_path().string();
  }
  std::cerr << '\n';
  return 1;
}

}  // namespace veltora::replay
