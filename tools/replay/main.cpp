// veltora-replay: the game without windows, on a virtual clock, driven by a script.
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "app/startup.h"
#include "app/version.h"
#include "tools/replay/pictures.h"
#include "tools/replay/tool.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (std::ranges::find(args, "--version") != args.end()) {
    std::cout << "veltora-replay (" << veltora::kProductName << ") " << veltora::kVersion
              << std::endl;
    if (!std::cout) {
      std::cerr << "veltora-replay: cannot write the output: " << std::strerror(errno) << '\n';
      return 1;
    }
    return 0;
  }
  // Pictures need Qt, which this program never loads: the program that draws takes over.
  if (veltora::replay::AsksForPictures(args)) {
    return veltora::replay::RunPictureProgram(argv);
  }
  return veltora::replay::RunTool(args, std::cin, std::cout, std::cerr, veltora::RunGame);
}
