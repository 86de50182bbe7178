// Running the replay tool from the tests: in the test process (with the game or the probe
// window) or as the real executable, and reading its dumps back.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tools/replay/tool.h"

namespace replay_test {

struct Result {
  int status = -1;  // the exit status, -1 when a signal ended the program
  int signal = 0;   // the signal that ended it, if one did
  std::string out;
  std::string err;
};

// The tool on `script` given on standard input, inside this process.
Result Replay(const std::string& script, const veltora::replay::StartUp& startUp,
              std::vector<std::string> args = {"-"}, veltora::replay::RunLimits limits = {});
// The game's own start-up.
Result ReplayGame(const std::string& script, std::vector<std::string> args = {"-"});
Result ReplayProbe(const std::string& script, std::vector<std::string> args = {"-"},
                   veltora::replay::RunLimits limits = {});

// The probe's log (Probe.log.Text) after the script and a final dump, which must run cleanly.
std::string ProbeLog(const std::string& script, std::vector<std::string> args = {"-"});

// The built veltora-replay, with `input` on its standard input.
Result RunExecutable(const std::vector<std::string>& args, const std::string& input = "");

// The built veltora-replay started by `/bin/sh -c SHELL`, in which "$0" is the executable and
// "$@" the `args`: for a limit or an environment set first, or a script from a pipe.
Result RunExecutableVia(const std::string& shell, const std::vector<std::string>& args,
                        const std::string& input = "");

// What the executable's standard input or output is: a plain file (`input`, or the output
// that the result holds), or one that cannot be read or written.
enum class Stream {
  File,
  Closed,
  Directory,   // standard input only
  Full,        // /dev/full, standard output only
  BrokenPipe,  // a pipe whose reader is gone, SIGPIPE ignored; standard output only
};
Result RunExecutableWith(const std::vector<std::string>& args, Stream in, Stream out,
                         const std::string& input = "");

// A file in a fresh temporary folder, removed with the folder when the test ends.
std::string WriteTempFile(const std::string& name, const std::string& content);

struct Dump {
  std::string header;
  std::vector<std::string> lines;  // as printed, header left out
  std::map<std::string, std::string> keys;
};
std::vector<Dump> ParseDumps(const std::string& out);

}  // namespace replay_test
