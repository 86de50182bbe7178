// veltora-replay-pictures: veltora-replay with --pictures, the game's windows drawn by the
// Qt front end offscreen. veltora-replay starts it with its own command line.
#include <iostream>
#include <string>
#include <vector>

#include "app/startup.h"
#include "tools/replay/picture_backend.h"
#include "tools/replay/tool.h"

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  const std::vector<std::string> args(argv + 1, argv + argc);
  return veltora::replay::RunTool(args, std::cin, std::cout, std::cerr, veltora::RunGame,
                                  veltora::replay::MakeQtPictureBackend);
}
