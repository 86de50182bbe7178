// The game's side of the leaderboard: the finished game, kept as the recorder gives it to the
// store, sent to a board, and the ranks its runs got said on the terminal. Opt-in: only with
// a board set (--board URL, or board.conf).
#pragma once

#include <chrono>
#include <cstddef>
#include <iosfwd>
#include <string>
#include <string_view>

#include "app/recording_sink.h"

namespace veltora {

// What a board takes at most, and what the game reads of its answer at most.
inline constexpr std::size_t kMostGameBytes = 1 << 20;
inline constexpr std::size_t kMostAnswerBytes = std::size_t{64} * 1024;

// Passes every piece of the recording on to `store` and keeps the whole game too, to send it
// when the game ends. A game that grows over what a board takes is no longer kept.
class GameCopySink final : public RecordingSink {
 public:
  explicit GameCopySink(RecordingSink& store) : store_(store) {}
  void Append(std::string_view lines, bool durable) override;

  const std::string& Text() const { return text_; }
  bool TooLong() const { return tooLong_; }
  // Runs whose record window opened: each one's lines were given durably, and so was the
  // end of the game.
  int FinishedRuns() const { return durables_ > 0 ? durables_ - 1 : 0; }

 private:
  RecordingSink& store_;
  std::string text_;
  bool tooLong_ = false;
  int durables_ = 0;
};

// Sends `game` to the board at `url` as `POST /games?name=NAME` and says on `out` what it
// answered: each run's distance and rank, or, once, why nothing came of it (the board is down,
// refused the game, answered nonsense or took longer than `timeout`). Needs a Qt application
// and runs its own event loop until the answer or the timeout; true when ranks came back.
bool SubmitGame(const std::string& url, const std::string& name, std::string_view game,
                std::ostream& out, std::chrono::milliseconds timeout = std::chrono::seconds(10));

}  // namespace veltora
