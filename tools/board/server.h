// The board's HTTP side: the routes, the bounds on what a request may hold, and the answers.
#pragma once

#include <memory>
#include <optional>
#include <set>
#include <string>

#include "tools/board/client_limits.h"
#include "tools/board/store.h"
#include "tools/board/workers.h"

namespace httplib {
class Server;
}

namespace veltora::board {

struct Settings {
  std::string db = "board.sqlite";
  std::string host = "127.0.0.1";
  int port = 8470;
  int workers = 0;                   // 0: one per core
  int threads = 0;                   // request threads; 0: a few per worker
  std::optional<std::string> token;  // the operator's, for DELETE
  std::set<std::string> trustedProxies;
  double requestsPerMinute = 600;  // per client address; 0: no limit
};

class Board {
 public:
  Board(const Settings& settings, Store& store, WorkerPool& workers);
  ~Board();
  Board(const Board&) = delete;
  Board& operator=(const Board&) = delete;

  // Binds the address (port 0: any free one); the port bound, or -1.
  int Bind();
  // Serves until Stop.
  void Serve();
  void Stop();

 private:
  void Route();
  const Settings& settings_;
  Store& store_;
  WorkerPool& workers_;
  RateLimiter limiter_;
  std::unique_ptr<httplib::Server> server_;
};

// Binds `server` to host:port (0: any free port) with the system's length of queue for
// connections not yet accepted; the port bound, or -1.
int BindWithFullQueue(httplib::Server& server, const std::string& host, int port);

// `text` with & < > " ' written as HTML entities.
std::string EscapeHtml(std::string_view text);

}  // namespace veltora::board
