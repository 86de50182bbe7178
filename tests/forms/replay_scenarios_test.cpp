// Whole scenarios through the real veltora-replay. Each script carries its own checks: the
// "# expect KEY=VALUE" lines after a dump hold for that dump ("# expect t=MS" for its time).
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Runs the replay executable on a script and compares what it prints with the checks written in
// that script. The script is read twice, here for its expectations and by the executable for its
// commands. Both sides become lists with one entry per dump, matched by position, so the two lists
// must have the same length before they are compared. The line number kept with an expectation
// lets a failure point into the script.
struct Expectation {
  int line;
  std::string key;
  std::string value;
};

struct Dump {
  std::string time;
  std::map<std::string, std::string> keys;
};

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The expectations of each dump of the script, in order.
std::vector<std::vector<Expectation>> ExpectationsOf(const std::string& script) {
  std::vector<std::vector<Expectation>> out;
  std::istringstream in(script);
  std::string line;
  const std::string marker = "# expect ";
  for (int number = 1; std::getline(in, line); ++number) {
    if (line == "dump") {
      // Added even if no check follows, so that a dump without expectations keeps its place in the
      // list. Checks ahead of the first dump are ignored.
      out.emplace_back();
    } else if (line.starts_with(marker) && !out.empty()) {
      const std::string check = line.substr(marker.size());
      // Splits at the first '=', so a value may contain more of them: "a=b=c" gives key "a" and
      // value "b=c".
      const auto equals = check.find('=');
      out.back().push_back({number, check.substr(0, equals), check.substr(equals + 1)});
    }
  }
  return out;
}

std::vector<Dump> ParseDumps(const std::string& output) {
  std::vector<Dump> dumps;
  std::istringstream in(output);
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with("--- t=")) {
      // The marker is six characters long, so "--- t=500" leaves "500".
      dumps.push_back({line.substr(6), {}});
    } else if (!dumps.empty()) {
      const auto equals = line.find('=');
      dumps.back().keys[line.substr(0, equals)] = line.substr(equals + 1);
    }
  }
  return dumps;
}

struct ReplayRun {
  // Stays -1 if the pipe cannot be opened, and is -1 too when the process ends by a signal instead
  // of an exit.
  int status = -1;
  std::string out;
  std::string err;
};

ReplayRun Replay(const std::string& scriptPath) {
  // popen hands back one stream, so stderr goes to a file and is read once pclose has waited for
  // the process to end.
  const std::string errPath = ::testing::TempDir() + "veltora_scenario_stderr.txt";
  const std::string command = std::string("'") + VELTORA_REPLAY_EXECUTABLE +
                              "' --start 2024-07-04T12:00:00 '" + scriptPath + "' 2>'" + errPath +
                              "'";
  ReplayRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) {
    return run;
  }
  char buffer[4096];
  std::size_t n = 0;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) {
    run.out.append(buffer, n);
  }
  const int status = pclose(pipe);
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  run.err = ReadFile(errPath);
  return run;
}

class ReplayScenario : public ::testing::TestWithParam<const char*> {};

TEST_P(ReplayScenario, HoldsWhatTheScriptExpects) {
  const std::string path = std::string(FORMS_SCRIPTS_DIR) + "/" + GetParam() + ".txt";
  const auto expectations = ExpectationsOf(ReadFile(path));
  // ReadFile gives empty text for a file it cannot open, so a wrong path stops here and does not
  // pass with nothing checked.
  ASSERT_FALSE(expectations.empty()) << path;
  const ReplayRun run = Replay(path);
  ASSERT_EQ(run.status, 0) << run.err;
  const auto dumps = ParseDumps(run.out);
  ASSERT_EQ(dumps.size(), expectations.size());
  for (std::size_t i = 0; i < dumps.size(); ++i) {
    for (const Expectation& e : expectations[i]) {
      // The time comes from the header line of the dump and is not in its keys.
      if (e.key == "t") {
        EXPECT_EQ(dumps[i].time, e.value) << GetParam() << ".txt:" << e.line;
        continue;
      }
      const auto found = dumps[i].keys.find(e.key);
      // Has to be fatal, because the next line dereferences the iterator.
      ASSERT_NE(found, dumps[i].keys.end()) << GetParam() << ".txt:" << e.line << " " << e.key;
      EXPECT_EQ(found->second, e.value) << GetParam() << ".txt:" << e.line << " " << e.key;
    }
  }
}

// The names serve both as script file names and as test names, so they must keep to letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Scripts, ReplayScenario,
                         ::testing::Values("whole_game", "end_of_run_box", "bad_counter",
                                           "long_game"),
                         [](const auto& testInfo) { return std::string(testInfo.param); });

}  // namespace
