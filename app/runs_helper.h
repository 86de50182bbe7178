// The finished runs of recorded games, found by replaying them in a helper process: the game's
// own process already has its application, and a replay needs one of its own. The helper is
// the game binary started as `veltora --list-runs`; it answers one game after another on its
// standard input and output until the input ends.
#pragma once

#include <sys/types.h>

#include <iosfwd>
#include <string>
#include <string_view>

#include "app/game_store.h"

namespace veltora {

// The option that makes the game binary the helper.
inline constexpr std::string_view kListRunsOption = "--list-runs";

// The helper's side: for each request on `in` ("BYTES\n" and that many bytes of a game's
// text) replays the text and answers on `out`: "status N ERROR\n", a "run DISTANCE ENDED
// CENTRE\n" line per finished run, then ".\n". Returns 0 when the input ends, 2 for a request
// it cannot read.
int ServeRuns(std::istream& in, std::ostream& out);

// The game's side: starts `program --list-runs` at the first request and keeps it for the next
// ones. A helper that cannot be started or dies answers status -1 (the game is not read now,
// and not remembered as unreadable).
class RunsHelper {
 public:
  explicit RunsHelper(std::string program);
  ~RunsHelper();
  RunsHelper(const RunsHelper&) = delete;
  RunsHelper& operator=(const RunsHelper&) = delete;

  FoundRuns operator()(std::string_view text);

 private:
  bool Start();
  void Stop();

  std::string program_;
  pid_t child_ = -1;
  int toChild_ = -1;
  int fromChild_ = -1;
  std::string pending_;  // answered bytes not yet used
};

}  // namespace veltora
