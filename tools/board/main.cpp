// veltora-board: ranks the distances that its own replays of recorded games reach.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/version.h"
#include "tools/board/server.h"

namespace {

constexpr char kUsage[] =
    "Usage: veltora-board [--db FILE | --db postgresql://...] [--listen HOST:PORT]\n"
    "                     [--workers N] [--threads N] [--token-file FILE]\n"
    "                     [--trusted-proxy ADDRESS]... [--rate PER_MINUTE]\n"
    "Takes recorded VELTORA games over HTTP, replays each itself and ranks the distances\n"
    "the replays reach.\n"
    "\n"
    "  --db FILE|URL           SQLite file (default board.sqlite) or a PostgreSQL URL\n"
    "  --listen HOST:PORT      the address to serve (default 127.0.0.1:8470; port 0: any)\n"
    "  --workers N             replaying processes (default: one per core)\n"
    "  --threads N             request threads (default 32, or 4 a worker)\n"
    "  --token-file FILE       the operator's token, for DELETE /games/ID (default: the\n"
    "                          systemd credential 'token', if any)\n"
    "  --trusted-proxy ADDR    a reverse proxy whose X-Forwarded-For is believed\n"
    "  --rate PER_MINUTE       requests a minute per client address (default 600; 0: none)\n"
    "  --help, --version\n";

int Bad(const std::string& why) {
  std::cerr << "veltora-board: " << why << "\n" << kUsage;
  return 2;
}

std::optional<int> Count(const std::string& text, int least, int most) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < least || value > most) {
    return std::nullopt;
  }
  return value;
}

// The token: the file's first line, which must not be empty.
std::optional<std::string> ReadToken(const std::string& path) {
  std::ifstream in(path);
  std::string token;
  if (!in || !std::getline(in, token)) {
    return std::nullopt;
  }
  if (!token.empty() && token.back() == '\r') {
    token.pop_back();
  }
  return token.empty() ? std::nullopt : std::optional(token);
}

std::string OwnProgram(const char* argv0) {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string(argv0) : self.string();
}

}  // namespace

int main(int argc, char** argv) {
  using namespace veltora::board;
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 2 && args[0] == "--worker") {
    const std::optional<int> fd = Count(args[1], 3, 1 << 20);
    return fd ? RunWorker(*fd) : 2;
  }
  Settings settings;
  std::optional<std::string> tokenFile;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--help") {
      std::cout << kUsage;
      return 0;
    }
    if (arg == "--version") {
      std::cout << "veltora-board (" << veltora::kProductName << ") " << veltora::kVersion << '\n';
      return 0;
    }
    if (i + 1 >= args.size()) {
      return Bad("unknown option or a missing value: " + arg);
    }
    const std::string& value = args[++i];
    if (arg == "--db") {
      settings.db = value;
    } else if (arg == "--listen") {
      const std::size_t colon = value.rfind(':');
      const std::optional<int> port =
          colon == std::string::npos ? std::nullopt : Count(value.substr(colon + 1), 0, 65535);
      if (!port || colon == 0) {
        return Bad("--listen takes HOST:PORT");
      }
      settings.host = value.substr(0, colon);
      if (settings.host.size() > 2 && settings.host.front() == '[' && settings.host.back() == ']') {
        settings.host = settings.host.substr(1, settings.host.size() - 2);
      }
      settings.port = *port;
    } else if (arg == "--workers" || arg == "--threads") {
      const std::optional<int> count = Count(value, 1, 1024);
      if (!count) {
        return Bad(arg + " takes 1 to 1024");
      }
      (arg == "--workers" ? settings.workers : settings.threads) = *count;
    } else if (arg == "--token-file") {
      tokenFile = value;
    } else if (arg == "--trusted-proxy") {
      settings.trustedProxies.insert(value);
    } else if (arg == "--rate") {
      const std::optional<int> rate = Count(value, 0, 1'000'000);
      if (!rate) {
        return Bad("--rate takes 0 to 1000000");
      }
      settings.requestsPerMinute = *rate;
    } else {
      return Bad("unknown option: " + arg);
    }
  }
  if (!tokenFile) {
    if (const char* credentials = std::getenv("CREDENTIALS_DIRECTORY")) {
      const std::string path = std::string(credentials) + "/token";
      if (std::filesystem::exists(path)) {
        tokenFile = path;
      }
    }
  }
  if (tokenFile) {
    settings.token = ReadToken(*tokenFile);
    if (!settings.token) {
      std::cerr << "veltora-board: cannot read a token from " << *tokenFile << '\n';
      return 1;
    }
  }
  if (settings.workers == 0) {
    settings.workers = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  }
  if (settings.threads == 0) {
    settings.threads = std::max(32, 4 * settings.workers);
  }

  // The signals that end the board are taken by one thread; the workers start first, before
  // any other thread exists.
  signal(SIGPIPE, SIG_IGN);
  sigset_t ending = EndingSignals();
  sigaddset(&ending, SIGUSR1);  // the board's own word to the waiting thread
  pthread_sigmask(SIG_BLOCK, &ending, nullptr);
  try {
    WorkerPool workers(OwnProgram(argv[0]), settings.workers, 4 * settings.workers,
                       std::chrono::seconds(30));
    const std::unique_ptr<Store> store = OpenStore(settings.db, settings.threads);
    Board board(settings, *store, workers);
    const int port = board.Bind();
    if (port < 0) {
      std::cerr << "veltora-board: cannot listen on " << settings.host << ':' << settings.port
                << ": " << std::strerror(errno) << '\n';
      return 1;
    }
    std::cout << "veltora-board: listening on " << settings.host << ':' << port << std::endl;
    std::thread stopper([&] {
      int signal = 0;
      sigwait(&ending, &signal);
      board.Stop();
    });
    board.Serve();
    // Served to its end by another way than a signal: let the stopper go.
    pthread_kill(stopper.native_handle(), SIGUSR1);
    stopper.join();
  } catch (const std::exception& e) {
    std::cerr << "veltora-board: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
