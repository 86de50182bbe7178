#include "tools/board/server.h"

#include <httplib.h>
#include <openssl/crypto.h>
#include <sys/socket.h>

#include <algorithm>
#include <charconv>
#include <iostream>
#include <nlohmann/json.hpp>
#include <thread>

#include "tools/board/submission.h"

namespace veltora::board {

namespace {

using nlohmann::json;

constexpr int kDefaultLimit = 100;
constexpr int kMostLimit = 1000;

std::string Dump(const json& value) {
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

void Answer(httplib::Response& res, int status, const json& body) {
  res.status = status;
  res.set_content(Dump(body), "application/json");
}

void Refuse(httplib::Response& res, int status, std::string_view reason) {
  Answer(res, status, {{"error", std::string(reason)}});
}

// A whole number of at most `digits` digits, nothing else.
std::optional<long long> WholeNumber(std::string_view text, std::size_t digits) {
  if (text.empty() || text.size() > digits ||
      !std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  long long value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// The parameters of the address's query alone: the library would add those of a form-encoded
// body, and a game's text is not a form.
httplib::Params QueryOf(const httplib::Request& req) {
  httplib::Params query;
  const std::size_t mark = req.target.find('?');
  if (mark != std::string::npos) {
    httplib::detail::parse_query_text(req.target.substr(mark + 1), query);
  }
  return query;
}

std::optional<std::string> Param(const httplib::Params& query, const std::string& key) {
  const auto found = query.find(key);
  return found == query.end() ? std::nullopt : std::optional(found->second);
}

// The query's parameters, each at most once and each one of `known`; or why not.
std::optional<std::string> CheckQuery(const httplib::Params& query,
                                      std::initializer_list<std::string_view> known) {
  for (const auto& [key, value] : query) {
    if (std::ranges::find(known, key) == known.end()) {
      return "unknown parameter '" + EscapeHtml(key.substr(0, 32)) + "'";
    }
    if (query.count(key) > 1) {
      return "parameter '" + key + "' given more than once";
    }
  }
  return std::nullopt;
}

json RunsJson(const Entry& entry) {
  json runs = json::array();
  for (const RankedRun& ranked : entry.runs) {
    runs.push_back({{"number", ranked.run.number},
                    {"distance", ranked.run.distance},
                    {"ended", ranked.run.ended},
                    {"rank", ranked.rank},
                    {"centre", ranked.run.centre}});
  }
  return {{"id", entry.id}, {"name", entry.name}, {"runs", std::move(runs)}};
}

json BestJson(const std::vector<BestRow>& rows) {
  json table = json::array();
  for (const BestRow& row : rows) {
    table.push_back({{"rank", row.rank},
                     {"name", row.name},
                     {"distance", row.distance},
                     {"ended", row.ended},
                     {"id", row.id},
                     {"run", row.number}});
  }
  return table;
}

// Compares the presented token with the operator's without telling, by its time, how much
// of it was right.
bool SameToken(std::string_view presented, const std::string& token) {
  const std::string a = Sha256Hex(presented);
  const std::string b = Sha256Hex(token);
  return CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

void HtmlTable(std::string& page, const std::vector<BestRow>& rows) {
  page +=
      "<table>\n<tr><th>rank</th><th>name</th><th>distance</th><th>ended</th><th>game</th></tr>\n";
  for (const BestRow& row : rows) {
    page += "<tr><td>" + std::to_string(row.rank) + "</td><td>" + EscapeHtml(row.name) +
            "</td><td>" + std::to_string(row.distance) + "</td><td>" + EscapeHtml(row.ended) +
            "</td><td><a href=\"/games/" + std::to_string(row.id) + "\">" + std::to_string(row.id) +
            "</a></td></tr>\n";
  }
  page += "</table>\n";
}

}  // namespace

std::string EscapeHtml(std::string_view text) {
  std::string out;
  for (const char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out += c;
    }
  }
  return out;
}

Board::Board(const Settings& settings, Store& store, WorkerPool& workers)
    : settings_(settings),
      store_(store),
      workers_(workers),
      limiter_(settings.requestsPerMinute),
      server_(std::make_unique<httplib::Server>()) {
  const int threads = settings.threads > 0 ? settings.threads : 16;
  server_->new_task_queue = [threads] { return new httplib::ThreadPool(threads); };
  server_->set_payload_max_length(kMaxSubmissionBytes);
  server_->set_read_timeout(5, 0);
  server_->set_write_timeout(5, 0);
  // A connection holds its thread while it is kept alive: kept short, so that clients beyond
  // the threads' number take their turn rather than wait for a busy one to leave.
  server_->set_keep_alive_max_count(20);
  server_->set_keep_alive_timeout(1);
  server_->set_tcp_nodelay(true);
  Route();
}

Board::~Board() = default;

int BindWithFullQueue(httplib::Server& server, const std::string& host, int port) {
  // The library listens with room for 5 connections not yet accepted: a burst of clients
  // beyond that lost their handshakes and waited a second for the retry. The listening socket
  // is kept from its making and, once bound, given the system's queue (listening again on a
  // listening socket only sets the queue's length).
  auto listening = std::make_shared<socket_t>(-1);
  server.set_socket_options([listening](socket_t socket) {
    httplib::default_socket_options(socket);
    *listening = socket;
  });
  const int bound = port == 0                         ? server.bind_to_any_port(host)
                    : server.bind_to_port(host, port) ? port
                                                      : -1;
  if (bound >= 0 && *listening >= 0 && listen(*listening, SOMAXCONN) != 0) {
    return -1;
  }
  return bound;
}

int Board::Bind() {
  return BindWithFullQueue(*server_, settings_.host, settings_.port);
}

void Board::Serve() {
  server_->listen_after_bind();
}

void Board::Stop() {
  server_->stop();
}

void Board::Route() {
  server_->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) {
    const std::optional<std::string> client = ClientAddress(
        req.remote_addr, req.get_header_value("X-Forwarded-For"), settings_.trustedProxies);
    if (!client) {
      Refuse(res, 400, "the proxy's X-Forwarded-For is malformed");
      return httplib::Server::HandlerResponse::Handled;
    }
    if (!limiter_.Allow(*client)) {
      res.set_header("Retry-After", "60");
      Refuse(res, 429, "too many requests from this address; try again later");
      return httplib::Server::HandlerResponse::Handled;
    }
    return httplib::Server::HandlerResponse::Unhandled;
  });

  server_->set_error_handler([](const httplib::Request&, httplib::Response& res) {
    if (!res.body.empty()) {
      return;
    }
    switch (res.status) {
      case 404:
        Refuse(res, 404, "no such page");
        break;
      case 413:
        Refuse(res, 413, "the game is over 1 MiB");
        break;
      case 414:
        Refuse(res, 414, "the address is too long");
        break;
      case 400:
        Refuse(res, 400, "a malformed request");
        break;
      default:
        Refuse(res, res.status, "the request was refused");
    }
  });

  server_->set_exception_handler(
      [](const httplib::Request&, httplib::Response& res, std::exception_ptr error) {
        try {
          std::rethrow_exception(std::move(error));
        } catch (const std::exception& e) {
          std::cerr << "veltora-board: " << e.what() << '\n';
        } catch (...) {
          std::cerr << "veltora-board: an unknown failure\n";
        }
        Refuse(res, 503, "the board could not complete the request; nothing was stored");
      });

  server_->Post("/games", [this](const httplib::Request& req, httplib::Response& res) {
    const httplib::Params query = QueryOf(req);
    if (const auto problem = CheckQuery(query, {"name"})) {
      return Refuse(res, 400, *problem);
    }
    const std::optional<std::string> given = Param(query, "name");
    if (!given) {
      return Refuse(res, 400, "the name is missing: POST /games?name=NAME");
    }
    const auto name = CheckName(*given);
    if (const auto* refusal = std::get_if<Refusal>(&name)) {
      return Refuse(res, 422, refusal->reason);
    }
    const auto checked = CheckRecordedGame(req.body);
    if (const auto* refusal = std::get_if<Refusal>(&checked)) {
      return Refuse(res, req.body.size() > kMaxSubmissionBytes ? 413 : 422, refusal->reason);
    }
    const CheckedGame& game = std::get<CheckedGame>(checked);
    // A game the board has already proved needs no second replay.
    if (const std::optional<Entry> existing = store_.Find(game.key)) {
      return Answer(res, 200, RunsJson(*existing));
    }
    Verification verification;
    switch (workers_.Verify(req.body, verification)) {
      case WorkerPool::Outcome::Busy:
        res.set_header("Retry-After", "1");
        return Refuse(res, 503, "every verifier is busy; try again shortly");
      case WorkerPool::Outcome::Failed:
        return Refuse(res, 422, "the game could not be replayed");
      case WorkerPool::Outcome::Verified:
        break;
    }
    if (verification.status != 0) {
      return Refuse(res, 422,
                    verification.error.empty() ? "the game does not replay" : verification.error);
    }
    if (verification.runs.empty()) {
      return Refuse(res, 422, "the game finished no run");
    }
    const Entry entry =
        store_.Add(game.key, std::get<std::string>(name), req.body, verification.runs);
    Answer(res, entry.created ? 201 : 200, RunsJson(entry));
    if (entry.created) {
      res.set_header("Location", "/games/" + std::to_string(entry.id));
    }
  });

  const auto best = [](const httplib::Params& query, bool& centre) -> std::optional<int> {
    int limit = kDefaultLimit;
    if (const std::optional<std::string> text = Param(query, "limit")) {
      const auto value = WholeNumber(*text, 4);
      if (!value || *value < 1 || *value > kMostLimit) {
        return std::nullopt;
      }
      limit = static_cast<int>(*value);
    }
    const std::string table = Param(query, "table").value_or("main");
    centre = table == "centre";
    if (!centre && table != "main") {
      return std::nullopt;
    }
    return limit;
  };

  server_->Get("/best", [this, best](const httplib::Request& req, httplib::Response& res) {
    const httplib::Params query = QueryOf(req);
    if (const auto problem = CheckQuery(query, {"limit", "table"})) {
      return Refuse(res, 400, *problem);
    }
    bool centre = false;
    const std::optional<int> limit = best(query, centre);
    if (!limit) {
      return Refuse(res, 400, "limit is 1 to 1000; table is main or centre");
    }
    Answer(res, 200, BestJson(store_.Best(centre, *limit)));
  });

  server_->Get("/", [this](const httplib::Request& req, httplib::Response& res) {
    if (const auto problem = CheckQuery(QueryOf(req), {})) {
      return Refuse(res, 400, *problem);
    }
    std::string page =
        "<!DOCTYPE html>\n<html lang=\"en\">\n<head><meta charset=\"utf-8\">"
        "<title>VELTORA board</title></head>\n<body>\n<h1>VELTORA: the best runs</h1>\n"
        "<p>Every distance here is what the board's own replay of the recorded game reached.</p>\n";
    HtmlTable(page, store_.Best(false, kDefaultLimit));
    page += "<h2>Runs with the centre-star mode (not ranked above)</h2>\n";
    HtmlTable(page, store_.Best(true, kDefaultLimit));
    page += "</body>\n</html>\n";
    res.set_header("Content-Security-Policy", "default-src 'none'");
    res.set_content(page, "text/html; charset=utf-8");
  });

  server_->Get(R"(/games/(\d{1,18}))", [this](const httplib::Request& req, httplib::Response& res) {
    if (const auto problem = CheckQuery(QueryOf(req), {})) {
      return Refuse(res, 400, *problem);
    }
    const std::optional<std::string> file = store_.File(std::stoll(req.matches[1].str()));
    if (!file) {
      return Refuse(res, 404, "no such game");
    }
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_content(*file, "text/plain; charset=utf-8");
  });

  server_->Delete(
      R"(/games/(\d{1,18}))", [this](const httplib::Request& req, httplib::Response& res) {
        if (!settings_.token) {
          return Refuse(res, 403, "this board takes no deletions: it has no operator's token");
        }
        const std::string authorization = req.get_header_value("Authorization");
        constexpr std::string_view kBearer = "Bearer ";
        if (!authorization.starts_with(kBearer) ||
            !SameToken(std::string_view(authorization).substr(kBearer.size()), *settings_.token)) {
          res.set_header("WWW-Authenticate", "Bearer");
          return Refuse(res, 401, "the operator's token is needed");
        }
        if (!store_.Remove(std::stoll(req.matches[1].str()))) {
          return Refuse(res, 404, "no such game");
        }
        Answer(res, 200, {{"deleted", std::stoll(req.matches[1].str())}});
      });
}

}  // namespace veltora::board
