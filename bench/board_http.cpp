// The board's shape of work behind three HTTP libraries, for choosing between them: each front
// end takes `POST /games?name=NAME` with a recorded game as the body (at most 1 MiB), checks the
// name and the game as the board does, has it replayed by the board's own worker processes
// (veltora-board --worker, over the same socket pairs) and answers 201 with JSON. Nothing is
// stored, so only the HTTP layer differs between the three.
//
//   veltora-board-http --front httplib|beast|microhttpd --board PROGRAM --workers N --threads T
//
// Listens on 127.0.0.1, any free port; prints "listening on 127.0.0.1:PORT"; ends on SIGTERM.
#include <httplib.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <signal.h>

#include <atomic>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <charconv>
#include <chrono>
#include <cstring>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "tools/board/server.h"
#include "tools/board/submission.h"
#include "tools/board/workers.h"

namespace {

using veltora::board::kMaxSubmissionBytes;
using veltora::board::WorkerPool;

// Answers POST /games through one of three interchangeable front ends, so that they differ only in
// their handling of HTTP. main blocks the ending signals, starts the WorkerPool, wraps it in one
// Verifier and hands that to the chosen Serve function, which runs until the shared `stopped` flag
// is set. Each front end collects a request in its library's way, calls Verifier::Submit on the
// thread that handled it, and sends the returned Reply. Submit waits for the replay, so a front
// end has at most as many replays under way as it has threads.
constexpr int kIdleSeconds = 5;  // a connection that sends nothing for this long is closed

// Starts as a 500, so a Reply that is never filled in reads as a server error and not as a
// success.
struct Reply {
  int status = 500;
  std::string body;
};

// The reason passes through the JSON library, which escapes quotes and control characters; this
// plain dump() throws on invalid UTF-8, so the reason must be valid text.
Reply Refuse(int status, std::string_view reason) {
  return {status, nlohmann::json{{"error", std::string(reason)}}.dump()};
}

// What every front end does with a submission once its library has read it: the board's checks,
// one replay by a worker, the runs as JSON.
class Verifier {
 public:
  explicit Verifier(WorkerPool& workers) : workers_(workers) {}

  // Called from many threads at once: apart from the locals it touches only the pool and the
  // atomic id counter. It returns when the worker's result is in, so the caller's thread is held
  // for the whole replay.
  Reply Submit(const std::optional<std::string>& name, std::string_view body) {
    if (!name) {
      return Refuse(400, "the name is missing: POST /games?name=NAME");
    }
    // The name and the form of the game are checked before a worker is asked for, so a submission
    // refused here costs no replay. With both wrong, the name's reason is the one reported.
    if (const auto name_checked = veltora::board::CheckName(*name);
        std::holds_alternative<veltora::board::Refusal>(name_checked)) {
      return Refuse(422, std::get<veltora::board::Refusal>(name_checked).reason);
    }
    const auto checked = veltora::board::CheckRecordedGame(body);
    if (const auto* refusal = std::get_if<veltora::board::Refusal>(&checked)) {
      return Refuse(422, refusal->reason);
    }
    veltora::board::Verification verification;
    // `verification` is read only after Verified; the other two outcomes return here. Busy is the
    // one answer that invites a retry (503), while Failed blames the game (422).
    switch (workers_.Verify(body, verification)) {
      case WorkerPool::Outcome::Busy:
        return Refuse(503, "every verifier is busy; try again shortly");
      case WorkerPool::Outcome::Failed:
        return Refuse(422, "the game could not be replayed");
      case WorkerPool::Outcome::Verified:
        break;
    }
    // Verified alone is not enough: the replay can still report a non-zero status or contain no
    // run, and neither earns a 201.
    if (verification.status != 0 || verification.runs.empty()) {
      return Refuse(422, "the game does not replay to a finished run");
    }
    nlohmann::json runs = nlohmann::json::array();
    for (const veltora::board::ProvenRun& run : verification.runs) {
      runs.push_back({{"number", run.number},
                      {"distance", run.distance},
                      {"ended", run.ended},
                      {"rank", 1},
                      {"centre", run.centre}});
    }
    // The post-increment is atomic, so two threads never hand out the same id, and refused games
    // use none up. The `replace` handler swaps invalid UTF-8, in the name for instance, for the
    // replacement character; the default handler would throw.
    return {201, nlohmann::json{{"id", nextId_++}, {"name", *name}, {"runs", std::move(runs)}}.dump(
                     -1, ' ', false, nlohmann::json::error_handler_t::replace)};
  }

 private:
  WorkerPool& workers_;
  std::atomic<long long> nextId_ = 1;
};

// Serves until `stopped` says so; each front end's own loop.
using Front = void (*)(Verifier& verifier, int threads, const std::atomic<bool>& stopped);

// std::endl flushes, so a program reading this through a pipe learns the port at once instead of
// when the buffer fills.
void Listening(int port) {
  std::cout << "listening on 127.0.0.1:" << port << std::endl;
}

// cpp-httplib: a pool of `threads` threads, a connection holding one while it is kept alive;
// the board's own settings.
void ServeHttplib(Verifier& verifier, int threads, const std::atomic<bool>& stopped) {
  httplib::Server server;
  // The server takes ownership of the returned pool, hence the bare `new`.
  server.new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
  server.set_payload_max_length(kMaxSubmissionBytes);
  server.set_read_timeout(kIdleSeconds, 0);
  server.set_write_timeout(kIdleSeconds, 0);
  server.set_keep_alive_max_count(20);
  // An idle kept-alive connection occupies a pool thread, so it is let go after one second; with 8
  // threads, 8 idle clients would otherwise keep everybody else waiting for longer.
  server.set_keep_alive_timeout(1);
  server.set_tcp_nodelay(true);
  server.Post("/games", [&](const httplib::Request& req, httplib::Response& res) {
    const Reply reply = verifier.Submit(
        req.has_param("name") ? std::optional(req.get_param_value("name")) : std::nullopt,
        req.body);
    res.status = reply.status;
    res.set_content(reply.body, "application/json");
  });
  // Port 0 lets the system choose; the return value is the port it chose, or negative on failure.
  const int port = veltora::board::BindWithFullQueue(server, "127.0.0.1", 0);
  if (port < 0) {
    throw std::runtime_error("cannot listen on 127.0.0.1");
  }
  Listening(port);
  // listen_after_bind() blocks this thread, so a second one watches the flag and calls stop(),
  // which makes it return.
  std::thread stopper([&] {
    while (!stopped) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    server.stop();
  });
  server.listen_after_bind();
  stopper.join();
}

// Boost.Beast: asynchronous connections, one strand each, on `threads` threads that also wait
// for the replays (as the board's request threads do).
namespace beast_front {

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using tcp = net::ip::tcp;

// The value of `key` in the target's query, percent-decoded; none if absent or malformed.
std::optional<std::string> QueryValue(std::string_view target, std::string_view key) {
  const std::size_t mark = target.find('?');
  if (mark == std::string_view::npos) {
    return std::nullopt;
  }
  std::string_view query = target.substr(mark + 1);
  while (!query.empty()) {
    // Takes one pair off the front per round: "a=1&name=x" gives the pair "a=1" and leaves
    // "name=x". Without an '&', substr takes all that is left and the query becomes empty, which
    // ends the loop.
    const std::size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    const std::size_t equals = pair.find('=');
    // A key without '=' counts as absent, while "name=" gives an empty value. The first match
    // wins, and keys are compared undecoded.
    if (pair.substr(0, equals) != key || equals == std::string_view::npos) {
      continue;
    }
    std::string value;
    const std::string_view encoded = pair.substr(equals + 1);
    for (std::size_t i = 0; i < encoded.size(); ++i) {
      if (encoded[i] == '+') {
        value += ' ';
      } else if (encoded[i] != '%') {
        value += encoded[i];
      } else {
        unsigned byte = 0;
        // Both hex digits must exist and be consumed: "%41" gives byte 0x41, 'A'; "%4" is too
        // short; in "%4g" from_chars stops one character early. The last two make the whole value
        // malformed.
        if (i + 2 >= encoded.size() ||
            std::from_chars(encoded.data() + i + 1, encoded.data() + i + 3, byte, 16).ptr !=
                encoded.data() + i + 3) {
          return std::nullopt;
        }
        value += static_cast<char>(byte);
        // Skips the two digits; the loop's own ++i steps past the '%'.
        i += 2;
      }
    }
    return value;
  }
  return std::nullopt;
}

// One connection, going round Read, OnRead and Send until an error or a request without keep-alive
// ends it in Close. Nobody else owns it: each pending operation holds a shared_ptr, and when the
// last handler finishes without starting another, the session and its socket are destroyed.
class Session : public std::enable_shared_from_this<Session> {
 public:
  Session(tcp::socket socket, Verifier& verifier)
      : stream_(std::move(socket)), verifier_(verifier) {}

  void Start() {
    // The accept handler does not run on this connection's strand, so the first read is moved
    // there; the stream must not be used from two threads at once.
    net::dispatch(stream_.get_executor(),
                  beast::bind_front_handler(&Session::Read, shared_from_this()));
  }

 private:
  void Read() {
    // A parser handles a single message, so each request gets a new one. buffer_ is kept, since it
    // may already hold the start of the next request.
    parser_.emplace();
    parser_->header_limit(16 * 1024);
    parser_->body_limit(kMaxSubmissionBytes);
    // One deadline covers the whole request, including the wait for its first byte on a kept-alive
    // connection.
    stream_.expires_after(std::chrono::seconds(kIdleSeconds));
    http::async_read(stream_, buffer_, *parser_,
                     beast::bind_front_handler(&Session::OnRead, shared_from_this()));
  }

  void OnRead(beast::error_code error, std::size_t /*bytes*/) {
    if (error == http::error::end_of_stream || error == beast::error::timeout) {
      return Close();
    }
    if (error) {
      // Malformed or too large: a clear answer, then the connection goes.
      const bool tooLarge = error == http::error::body_limit;
      // No usable request was parsed, so the version is given outright: 11 means HTTP/1.1. The
      // connection cannot be kept, because unread bytes of this request would be taken for the
      // next one.
      return Send(
          tooLarge ? Refuse(413, "the game is over 1 MiB") : Refuse(400, "a malformed request"), 11,
          false);
    }
    // Refers into parser_, so it is valid only until Read replaces the parser; Submit is finished
    // with the body by then.
    const http::request<http::string_body>& req = parser_->get();
    const std::string_view target(req.target().data(), req.target().size());
    Reply reply;
    if (req.method() != http::verb::post || target.substr(0, target.find('?')) != "/games") {
      reply = Refuse(404, "no such page");
    } else {
      reply = verifier_.Submit(QueryValue(target, "name"), req.body());
    }
    Send(std::move(reply), req.version(), req.keep_alive());
  }

  void Send(Reply reply, unsigned version, bool keepAlive) {
    // The response is a member because async_write returns before the bytes are sent and needs
    // them to stay alive until its handler runs.
    response_ = {};
    response_.result(static_cast<unsigned>(reply.status));
    response_.version(version);
    response_.keep_alive(keepAlive);
    response_.set(http::field::content_type, "application/json");
    response_.body() = std::move(reply.body);
    // Sets Content-Length from the body, so it must come after the body is assigned.
    response_.prepare_payload();
    // A new deadline for the write, so that time spent on the replay is not counted against it.
    stream_.expires_after(std::chrono::seconds(kIdleSeconds));
    http::async_write(stream_, response_,
                      [self = shared_from_this(), keepAlive](beast::error_code error, std::size_t) {
                        if (error || !keepAlive) {
                          return self->Close();
                        }
                        self->Read();
                      });
  }

  // Ends only the sending side: the client can still read the answer and then sees the end of the
  // stream. An error is ignored since the client may already have gone.
  void Close() {
    beast::error_code ignored;
    stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
  }

  beast::tcp_stream stream_;
  beast::flat_buffer buffer_;
  std::optional<http::request_parser<http::string_body>> parser_;
  http::response<http::string_body> response_;
  Verifier& verifier_;
};

// Keeps one accept pending by calling itself after each connection, and gives each socket a strand
// of its own. The handler holds references, so all three arguments must outlive the io_context's
// run.
void Accept(tcp::acceptor& acceptor, net::io_context& io, Verifier& verifier) {
  acceptor.async_accept(net::make_strand(io), [&](beast::error_code error, tcp::socket socket) {
    if (error) {
      return;  // the acceptor is closed: the server ends
    }
    socket.set_option(tcp::no_delay(true));
    std::make_shared<Session>(std::move(socket), verifier)->Start();
    Accept(acceptor, io, verifier);
  });
}

}  // namespace beast_front

void ServeBeast(Verifier& verifier, int threads, const std::atomic<bool>& stopped) {
  namespace net = boost::asio;
  using tcp = net::ip::tcp;
  net::io_context io(threads);
  tcp::acceptor acceptor(io, {net::ip::make_address("127.0.0.1"), 0});
  Listening(acceptor.local_endpoint().port());
  // Must come before the threads start: run() returns immediately when the io_context has no work,
  // and the pending accept is that work.
  beast_front::Accept(acceptor, io, verifier);
  std::vector<std::thread> pool;
  pool.reserve(static_cast<std::size_t>(threads));
  for (int i = 0; i < threads; ++i) {
    pool.emplace_back([&io] { io.run(); });
  }
  while (!stopped) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // Makes every run() return without waiting for open connections; a handler already in a replay
  // finishes first, and the joins wait for it.
  io.stop();
  for (std::thread& thread : pool) {
    thread.join();
  }
}

// libmicrohttpd: `threads` polling threads (epoll), each serving its connections and waiting
// in the handler for the replay.
namespace microhttpd_front {

// The state of one request between calls of Answer, which creates it on the first call; Completed
// deletes it.
struct Upload {
  std::string body;
  bool tooLarge = false;
};

MHD_Result Queue(MHD_Connection* connection, const Reply& reply) {
  // MUST_COPY because the Reply is gone before the library has sent the bytes; the const_cast only
  // satisfies the C signature.
  MHD_Response* response = MHD_create_response_from_buffer(
      reply.body.size(), const_cast<char*>(reply.body.data()), MHD_RESPMEM_MUST_COPY);
  MHD_add_response_header(response, MHD_HTTP_HEADER_CONTENT_TYPE, "application/json");
  const MHD_Result queued =
      MHD_queue_response(connection, static_cast<unsigned>(reply.status), response);
  // Gives up this function's reference only; the queued response keeps its own until it is sent.
  MHD_destroy_response(response);
  return queued;
}

// Called several times per request: first with the headers and a null state, then once for each
// piece of the body, finally with *size at 0, when the answer is due.
MHD_Result Answer(void* context, MHD_Connection* connection, const char* url, const char* method,
                  const char* /*version*/, const char* data, std::size_t* size, void** state) {
  auto* upload = static_cast<Upload*>(*state);
  if (upload == nullptr) {  // the headers alone: refuse early what is plainly refused
    if (std::strcmp(method, "POST") != 0 || std::strcmp(url, "/games") != 0) {
      return Queue(connection, Refuse(404, "no such page"));
    }
    const char* length =
        MHD_lookup_connection_value(connection, MHD_HEADER_KIND, MHD_HTTP_HEADER_CONTENT_LENGTH);
    std::size_t declared = 0;
    // A number too large for size_t makes from_chars fail and gets the same 413. A request without
    // a Content-Length, such as a chunked one, passes here and is bounded piece by piece below.
    if (length != nullptr &&
        (std::from_chars(length, length + std::strlen(length), declared).ec != std::errc() ||
         declared > kMaxSubmissionBytes)) {
      return Queue(connection, Refuse(413, "the game is over 1 MiB"));
    }
    *state = new Upload;
    return MHD_YES;
  }
  if (*size > 0) {  // a piece of the body; past the bound the rest is read and dropped
    // The flag stays set once raised: after an oversized piece is dropped, a later small one might
    // fit again and would be appended with a gap before it.
    upload->tooLarge = upload->tooLarge || upload->body.size() + *size > kMaxSubmissionBytes;
    if (!upload->tooLarge) {
      upload->body.append(data, *size);
    }
    *size = 0;
    // *size is now 0, which tells the library that the piece was consumed; otherwise it would
    // offer the same bytes again.
    return MHD_YES;
  }
  if (upload->tooLarge) {
    return Queue(connection, Refuse(413, "the game is over 1 MiB"));
  }
  const char* name = MHD_lookup_connection_value(connection, MHD_GET_ARGUMENT_KIND, "name");
  return Queue(connection,
               static_cast<Verifier*>(context)->Submit(
                   name ? std::optional<std::string>(name) : std::nullopt, upload->body));
}

// Also runs when a connection is lost or times out, so a half-read upload is freed too. A request
// refused on its headers has a null state, which delete accepts.
void Completed(void* /*context*/, MHD_Connection* /*connection*/, void** state,
               MHD_RequestTerminationCode /*why*/) {
  delete static_cast<Upload*>(*state);
  *state = nullptr;
}

}  // namespace microhttpd_front

void ServeMicrohttpd(Verifier& verifier, int threads, const std::atomic<bool>& stopped) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The port argument of 0 gives way to `address`, whose own zero port means any free one on
  // loopback. The options are C varargs, read by exact type, so the casts to unsigned and size_t
  // are needed, as is the closing MHD_OPTION_END.
  MHD_Daemon* daemon = MHD_start_daemon(
      MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_USE_ERROR_LOG, 0, nullptr, nullptr,
      &microhttpd_front::Answer, &verifier, MHD_OPTION_SOCK_ADDR, &address,
      MHD_OPTION_THREAD_POOL_SIZE, static_cast<unsigned>(threads), MHD_OPTION_CONNECTION_TIMEOUT,
      static_cast<unsigned>(kIdleSeconds), MHD_OPTION_CONNECTION_MEMORY_LIMIT,
      static_cast<std::size_t>(64 * 1024), MHD_OPTION_NOTIFY_COMPLETED,
      &microhttpd_front::Completed, nullptr, MHD_OPTION_END);
  if (daemon == nullptr) {
    throw std::runtime_error("cannot listen on 127.0.0.1");
  }
  Listening(MHD_get_daemon_info(daemon, MHD_DAEMON_INFO_BIND_PORT)->port);
  while (!stopped) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  // Waits for the polling threads to end, so none of them uses the Verifier after this returns.
  MHD_stop_daemon(daemon);
}

int Usage() {
  std::cerr << "usage: veltora-board-http --front httplib|beast|microhttpd --board PROGRAM "
               "--workers N --threads T\n";
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  std::string front;
  std::string board;
  int workers = 1;
  int threads = 8;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view arg = argv[i];
    const std::string value = argv[i + 1];
    if (arg == "--front") {
      front = value;
    } else if (arg == "--board") {
      board = value;
    } else if (arg == "--workers") {
      // Out-of-range counts are pulled to the nearest bound: 0 becomes 1 and 100 becomes 64.
      workers = std::clamp(std::stoi(value), 1, 64);
    } else if (arg == "--threads") {
      threads = std::clamp(std::stoi(value), 1, 1024);
    } else {
      return Usage();
    }
  }
  Front serve = nullptr;
  if (front == "httplib") {
    serve = &ServeHttplib;
  } else if (front == "beast") {
    serve = &ServeBeast;
  } else if (front == "microhttpd") {
    serve = &ServeMicrohttpd;
  }
  // An unknown or absent --front leaves `serve` null and ends here, before any worker is started.
  if (serve == nullptr || board.empty()) {
    return Usage();
  }
  // As the board: the workers start before any other thread, and one thread takes the signals.
  signal(SIGPIPE, SIG_IGN);
  const sigset_t ending = veltora::board::EndingSignals();
  // Threads inherit this mask, so it must be set before any are created; an unblocked one could
  // otherwise receive the signal, and its default action would end the process without the orderly
  // stop.
  pthread_sigmask(SIG_BLOCK, &ending, nullptr);
  try {
    WorkerPool pool(board, workers, 4 * workers, std::chrono::seconds(30));
    // Keeps a reference to the pool, so it is declared after it and destroyed before it.
    Verifier verifier(pool);
    std::atomic<bool> stopped = false;
    std::thread stopper([&] {
      int signal = 0;
      sigwait(&ending, &signal);
      stopped = true;
    });
    // Detached because a front end that cannot listen throws without any signal having come, and a
    // join would then wait in sigwait for good.
    stopper.detach();
    serve(verifier, threads, stopped);
  } catch (const std::exception& e) {
    std::cerr << "veltora-board-http: " << e.what() << '\n';
    return 1;
  }
  return 0;
}
