// The PostgreSQL store: a few connections shared by the request threads; several boards may
// share one database, the unique game key settling which submission came first.
#include <libpq-fe.h>

#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "tools/board/schema.h"
#include "tools/board/store.h"

namespace veltora::board {

namespace {

// SQLite's `?` placeholders as PostgreSQL's `$1`, `$2`, …
std::string Numbered(std::string_view sql) {
  std::string out;
  int next = 0;
  for (const char c : sql) {
    if (c == '?') {
      out += '$' + std::to_string(++next);
    } else {
      out += c;
    }
  }
  return out;
}

struct ResultDeleter {
  void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

class Connection {
 public:
  explicit Connection(const std::string& conninfo) : conn_(PQconnectdb(conninfo.c_str())) {
    if (PQstatus(conn_) != CONNECTION_OK) {
      const std::string why = PQerrorMessage(conn_);
      PQfinish(conn_);
      throw StoreError("postgresql: cannot connect: " + why);
    }
    // The server's notices (a table that exists already, at each start) are no news.
    PQsetNoticeProcessor(
        conn_, [](void*, const char*) {}, nullptr);
  }
  ~Connection() { PQfinish(conn_); }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Runs one statement with its parameters as text; throws on failure.
  Result Run(const std::string& sql, const std::vector<std::string>& params = {}) {
    Ready();
    const std::vector<const char*> values = Values(params);
    return Checked(PQexecParams(conn_, sql.c_str(), static_cast<int>(values.size()), nullptr,
                                values.data(), nullptr, nullptr, 0));
  }
  // The same, the statement prepared on this connection at its first use and kept: the few
  // statements of each submission parsed and planned once, not at every call.
  Result RunPrepared(const std::string& sql, const std::vector<std::string>& params) {
    Ready();
    auto found = prepared_.find(sql);
    if (found == prepared_.end()) {
      const std::string name = "board" + std::to_string(prepared_.size() + 1);
      Checked(
          PQprepare(conn_, name.c_str(), sql.c_str(), static_cast<int>(params.size()), nullptr));
      found = prepared_.emplace(sql, name).first;
    }
    const std::vector<const char*> values = Values(params);
    return Checked(PQexecPrepared(conn_, found->second.c_str(), static_cast<int>(values.size()),
                                  values.data(), nullptr, nullptr, 0));
  }
  // Many statements, no parameters (the migrations).
  void Script(const char* sql) {
    Result result(PQexec(conn_, sql));
    if (PQresultStatus(result.get()) != PGRES_COMMAND_OK &&
        PQresultStatus(result.get()) != PGRES_TUPLES_OK) {
      throw StoreError(std::string("postgresql: ") + PQresultErrorMessage(result.get()));
    }
  }
  void RollbackIfOpen() {
    if (PQtransactionStatus(conn_) != PQTRANS_IDLE) {
      PQclear(PQexec(conn_, "ROLLBACK"));
    }
  }

 private:
  // A connection lost is made again, without the statements prepared on it.
  void Ready() {
    if (PQstatus(conn_) != CONNECTION_OK) {
      PQreset(conn_);
      prepared_.clear();
    }
  }
  static std::vector<const char*> Values(const std::vector<std::string>& params) {
    std::vector<const char*> values;
    values.reserve(params.size());
    for (const std::string& param : params) {
      values.push_back(param.c_str());
    }
    return values;
  }
  Result Checked(PGresult* raw) {
    Result result(raw);
    const ExecStatusType status = PQresultStatus(result.get());
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
      const std::string why = PQresultErrorMessage(result.get());
      if (PQtransactionStatus(conn_) == PQTRANS_INERROR) {
        PQclear(PQexec(conn_, "ROLLBACK"));
      }
      throw StoreError("postgresql: " + why);
    }
    return result;
  }

  PGconn* conn_;
  std::map<std::string, std::string> prepared_;  // SQL: the name it is prepared under
};

std::string Value(const Result& result, int row, int column) {
  return {PQgetvalue(result.get(), row, column),
          static_cast<std::size_t>(PQgetlength(result.get(), row, column))};
}

long long Number(const Result& result, int row, int column) {
  return std::stoll(Value(result, row, column));
}

class PostgresStore final : public Store {
 public:
  PostgresStore(const std::string& conninfo, int connections) {
    for (int i = 0; i < std::max(connections, 1); ++i) {
      idle_.push_back(std::make_unique<Connection>(conninfo));
    }
    Migrate(*idle_.front());
  }

  std::optional<Entry> Find(const std::string& key) override {
    Lease conn(*this);
    return FindOn(*conn, key);
  }

  Entry Add(const std::string& key, const std::string& name, const std::string& file,
            const std::vector<ProvenRun>& runs) override {
    Lease conn(*this);
    try {
      conn->Run("BEGIN");
      const Result inserted = conn->RunPrepared(
          "INSERT INTO games (game_key, name, file) VALUES ($1, $2, $3) "
          "ON CONFLICT (game_key) DO NOTHING RETURNING id",
          {key, name, file});
      if (PQntuples(inserted.get()) == 0) {
        conn->Run("COMMIT");
        if (std::optional<Entry> existing = FindOn(*conn, key)) {
          return *std::move(existing);
        }
        throw StoreError("postgresql: the game's key is taken but its entry is gone");
      }
      const std::string id = Value(inserted, 0, 0);
      for (const ProvenRun& run : runs) {
        conn->RunPrepared(
            "INSERT INTO runs (game_id, number, distance, ended, centre) "
            "VALUES ($1, $2, $3, $4, $5)",
            {id, std::to_string(run.number), std::to_string(run.distance), run.ended,
             run.centre ? "1" : "0"});
      }
      conn->Run("COMMIT");
      Entry entry{std::stoll(id), name, true, {}};
      for (const ProvenRun& run : runs) {
        entry.runs.push_back({run, RankOn(*conn, run)});
      }
      return entry;
    } catch (...) {
      conn->RollbackIfOpen();
      throw;
    }
  }

  std::vector<BestRow> Best(bool centre, int limit) override {
    Lease conn(*this);
    const Result result =
        conn->RunPrepared(Numbered(kBest), {centre ? "1" : "0", std::to_string(limit)});
    std::vector<BestRow> rows;
    rows.reserve(static_cast<std::size_t>(PQntuples(result.get())));
    for (int i = 0; i < PQntuples(result.get()); ++i) {
      rows.push_back({0, Value(result, i, 0), Number(result, i, 1), Value(result, i, 2),
                      Number(result, i, 3), static_cast<int>(Number(result, i, 4))});
    }
    AssignRanks(rows);
    return rows;
  }

  std::optional<std::string> File(long long id) override {
    Lease conn(*this);
    const Result result = conn->Run("SELECT file FROM games WHERE id = $1", {std::to_string(id)});
    if (PQntuples(result.get()) == 0) {
      return std::nullopt;
    }
    return Value(result, 0, 0);
  }

  bool Remove(long long id) override {
    Lease conn(*this);
    const Result result =
        conn->Run("DELETE FROM games WHERE id = $1 RETURNING id", {std::to_string(id)});
    return PQntuples(result.get()) > 0;
  }

 private:
  // One connection, taken from the idle ones for as long as it lives.
  class Lease {
   public:
    explicit Lease(PostgresStore& store) : store_(store) {
      std::unique_lock lock(store_.mutex_);
      store_.returned_.wait(lock, [&] { return !store_.idle_.empty(); });
      conn_ = std::move(store_.idle_.back());
      store_.idle_.pop_back();
    }
    ~Lease() {
      const std::lock_guard lock(store_.mutex_);
      store_.idle_.push_back(std::move(conn_));
      store_.returned_.notify_one();
    }
    Lease(const Lease&) = delete;
    Lease& operator=(const Lease&) = delete;
    Connection* operator->() const { return conn_.get(); }
    Connection& operator*() const { return *conn_; }

   private:
    PostgresStore& store_;
    std::unique_ptr<Connection> conn_;
  };

  static void Migrate(Connection& conn) {
    try {
      conn.Run("BEGIN");
      // Boards starting together on one database migrate one after the other.
      conn.Run("SELECT pg_advisory_xact_lock(8470021)");
      conn.Run(kSchemaTable);
      const Result current = conn.Run("SELECT coalesce(max(version), 0) FROM board_schema");
      const long long version = Number(current, 0, 0);
      if (version > kMigrations.back().version) {
        throw StoreError("the database's schema is newer than this board (version " +
                         std::to_string(version) + ")");
      }
      for (const Migration& migration : kMigrations) {
        if (migration.version > version) {
          conn.Script(migration.postgres);
          conn.Run("INSERT INTO board_schema (version) VALUES ($1)",
                   {std::to_string(migration.version)});
        }
      }
      conn.Run("COMMIT");
    } catch (...) {
      conn.RollbackIfOpen();
      throw;
    }
  }

  static long long RankOn(Connection& conn, const ProvenRun& run) {
    const Result result = conn.RunPrepared(Numbered(kRankOfDistance),
                                           {run.centre ? "1" : "0", std::to_string(run.distance)});
    return Number(result, 0, 0) + 1;
  }

  static std::optional<Entry> FindOn(Connection& conn, const std::string& key) {
    const Result game = conn.RunPrepared("SELECT id, name FROM games WHERE game_key = $1", {key});
    if (PQntuples(game.get()) == 0) {
      return std::nullopt;
    }
    Entry entry{Number(game, 0, 0), Value(game, 0, 1), false, {}};
    const Result runs = conn.RunPrepared(
        "SELECT number, distance, ended, centre FROM runs WHERE game_id = $1 ORDER BY number",
        {std::to_string(entry.id)});
    for (int i = 0; i < PQntuples(runs.get()); ++i) {
      const ProvenRun run{static_cast<int>(Number(runs, i, 0)), Number(runs, i, 1),
                          Value(runs, i, 2), Number(runs, i, 3) != 0};
      entry.runs.push_back({run, RankOn(conn, run)});
    }
    return entry;
  }

  std::mutex mutex_;
  std::condition_variable returned_;
  std::vector<std::unique_ptr<Connection>> idle_;
};

}  // namespace

std::unique_ptr<Store> OpenPostgresStore(const std::string& conninfo, int connections) {
  return std::make_unique<PostgresStore>(conninfo, connections);
}

}  // namespace veltora::board
