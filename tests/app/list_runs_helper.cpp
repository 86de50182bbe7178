// The game binary's --list-runs, without the rest of the game: the helper the tests start.
#include <iostream>
#include <string_view>

#include "app/runs_helper.h"

int main(int argc, char** argv) {
  if (argc != 2 || std::string_view(argv[1]) != veltora::kListRunsOption) {
    return 2;
  }
  return veltora::ServeRuns(std::cin, std::cout);
}
