// The SQLite store: one connection, one writer at a time, each commit on disk (WAL with
// synchronous=FULL) before the board answers.
#include <sqlite3.h>

#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "tools/board/schema.h"
#include "tools/board/store.h"

namespace veltora::board {

namespace {

// The connection's statements, each prepared once and kept: preparing every statement anew,
// its SQL parsed again, had been a third of the store's time under load.
class Statements {
 public:
  // Keeps a reference to the owner's pointer: SqliteStore builds this member while db_ is still
  // null, and sqlite3_open_v2 sets it later. A copy would stay null.
  explicit Statements(sqlite3*& db) : db_(db) {}
  ~Statements() { Clear(); }
  Statements(const Statements&) = delete;
  Statements& operator=(const Statements&) = delete;

  sqlite3* db() const { return db_; }
  // The SQL text is the key, so two live Statement objects with the same SQL would share one
  // cursor and one set of bindings. The map keeps ownership; callers must not finalize what they
  // get.
  sqlite3_stmt* Get(const char* sql) {
    auto found = prepared_.find(sql);
    if (found == prepared_.end()) {
      sqlite3_stmt* statement = nullptr;
      if (sqlite3_prepare_v3(db_, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr) !=
          SQLITE_OK) {
        throw StoreError(std::string("sqlite: ") + sqlite3_errmsg(db_));
      }
      found = prepared_.emplace(sql, statement).first;
    }
    return found->second;
  }
  // Before the connection closes, which it cannot while a statement is left.
  void Clear() {
    for (const auto& [sql, statement] : prepared_) {
      sqlite3_finalize(statement);
    }
    prepared_.clear();
  }

 private:
  sqlite3*& db_;
  std::map<std::string, sqlite3_stmt*, std::less<>> prepared_;
};

// One use of a kept statement; reset and unbound after, so that it holds no read of the
// database and no copy of a parameter.
class Statement {
 public:
  Statement(Statements& statements, const char* sql)
      : db_(statements.db()), statement_(statements.Get(sql)) {}
  ~Statement() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
  }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  Statement& Bind(int index, long long value) {
    Check(sqlite3_bind_int64(statement_, index, value));
    return *this;
  }
  Statement& Bind(int index, const std::string& text) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes before the call returns, so a temporary may be
    // bound.
    Check(sqlite3_bind_text(statement_, index, text.data(), static_cast<int>(text.size()),
                            SQLITE_TRANSIENT));
    return *this;
  }
  // True while there is a row.
  bool Step() {
    const int result = sqlite3_step(statement_);
    if (result == SQLITE_ROW) {
      return true;
    }
    if (result != SQLITE_DONE) {
      throw StoreError(std::string("sqlite: ") + sqlite3_errmsg(db_));
    }
    return false;
  }
  long long Integer(int column) const { return sqlite3_column_int64(statement_, column); }
  std::string Text(int column) const {
    // The text is fetched before its length, since sqlite3_column_bytes then counts the UTF-8 form
    // just produced. An SQL NULL becomes an empty string.
    const auto* text = sqlite3_column_text(statement_, column);
    return text == nullptr
               ? std::string()
               : std::string(reinterpret_cast<const char*>(text),
                             static_cast<std::size_t>(sqlite3_column_bytes(statement_, column)));
  }

 private:
  void Check(int result) const {
    if (result != SQLITE_OK) {
      throw StoreError(std::string("sqlite: ") + sqlite3_errmsg(db_));
    }
  }
  sqlite3* db_;
  sqlite3_stmt* statement_ = nullptr;
};

// mutex_ guards the connection and its statements, queueMutex_ the queue of submissions. Add lets
// go of queueMutex_ before CommitBatch takes mutex_, so no thread holds one while waiting for the
// other.
class SqliteStore final : public Store {
 public:
  explicit SqliteStore(const std::string& path) {
    if (sqlite3_open_v2(path.c_str(), &db_,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
      // A failed open normally still leaves a handle, which carries the message and must be
      // closed; it is null when SQLite could not allocate it.
      const std::string why = db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory";
      sqlite3_close(db_);
      throw StoreError("sqlite: cannot open " + path + ": " + why);
    }
    sqlite3_busy_timeout(db_, 10'000);
    try {
      Execute("PRAGMA journal_mode=WAL");
      Execute("PRAGMA synchronous=FULL");
      // Set per connection and without effect inside a transaction, so it has to come before
      // Migrate begins one.
      Execute("PRAGMA foreign_keys=ON");
      Migrate();
    } catch (...) {
      // sqlite3_close refuses while statements remain. The destructor of statements_ runs later
      // and finds the map empty.
      statements_.Clear();
      sqlite3_close(db_);  // no destructor runs for a constructor that throws
      throw;
    }
  }
  ~SqliteStore() override {
    statements_.Clear();
    sqlite3_close(db_);
  }
  SqliteStore(const SqliteStore&) = delete;
  SqliteStore& operator=(const SqliteStore&) = delete;

  std::optional<Entry> Find(const std::string& key) override {
    const std::lock_guard lock(mutex_);
    return FindLocked(key);
  }

  // Submissions that arrive while a commit is on disk wait for the next, which takes all of
  // them in one transaction: one sync for many answers (group commit). Whoever finds no
  // commit running carries out the batch for everyone in it.
  Entry Add(const std::string& key, const std::string& name, const std::string& file,
            const std::vector<ProvenRun>& runs) override {
    // Other threads reach this object on the stack through queue_, so Add must not return before
    // done is set.
    Pending pending{key, name, file, runs, {}, nullptr, false};
    std::unique_lock lock(queueMutex_);
    queue_.push_back(&pending);
    // While A commits, B and C queue up; when A is finished, whichever wakes first takes both in
    // one batch, and the other finds its done already set or waits again.
    while (!pending.done) {
      if (committing_) {
        committed_.wait(lock);
        continue;
      }
      committing_ = true;
      std::vector<Pending*> batch;
      // This thread's own submission is in the queue here, as it is neither done nor in a running
      // batch, so one turn as leader completes it.
      batch.swap(queue_);
      lock.unlock();
      // Runs without queueMutex_ so that others can queue meanwhile; committing_ keeps a second
      // batch out. Failures must come back in each error field: an exception passing through would
      // leave committing_ set and the waiters stuck.
      CommitBatch(batch);
      lock.lock();
      committing_ = false;
      for (Pending* done : batch) {
        // Once the lock is released the owner may return and its Pending is gone, so nothing may
        // touch the batch after that.
        done->done = true;
      }
      committed_.notify_all();
    }
    if (pending.error) {
      std::rethrow_exception(pending.error);
    }
    return std::move(pending.entry);
  }

  std::vector<BestRow> Best(bool centre, int limit) override {
    const std::lock_guard lock(mutex_);
    Statement query(statements_, kBest);
    query.Bind(1, centre ? 1 : 0).Bind(2, limit);
    std::vector<BestRow> rows;
    while (query.Step()) {
      // kBest must select its columns in this order: name, distance, ended, id, number. The rank
      // stays 0 until AssignRanks.
      rows.push_back({0, query.Text(0), query.Integer(1), query.Text(2), query.Integer(3),
                      static_cast<int>(query.Integer(4))});
    }
    AssignRanks(rows);
    return rows;
  }

  std::optional<std::string> File(long long id) override {
    const std::lock_guard lock(mutex_);
    Statement query(statements_, "SELECT file FROM games WHERE id = ?");
    query.Bind(1, id);
    if (!query.Step()) {
      return std::nullopt;
    }
    return query.Text(0);
  }

  bool Remove(long long id) override {
    const std::lock_guard lock(mutex_);
    Statement remove(statements_, "DELETE FROM games WHERE id = ?");
    remove.Bind(1, id).Step();
    // Counts rows deleted from games itself, not those removed through foreign keys. mutex_ is
    // still held, so no other call has changed the count.
    return sqlite3_changes(db_) > 0;
  }

 private:
  void Execute(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db_, sql, nullptr, nullptr, &error) != SQLITE_OK) {
      const std::string why = error != nullptr ? error : "unknown error";
      sqlite3_free(error);
      throw StoreError("sqlite: " + why);
    }
  }

  void Migrate() {
    // Takes the write lock before the version is read, so two boards starting on one file migrate
    // in turn and the second sees the first's version. A failure on the way undoes all the steps.
    Execute("BEGIN IMMEDIATE");
    try {
      Execute(kSchemaTable);
      Statement current(statements_, "SELECT coalesce(max(version), 0) FROM board_schema");
      current.Step();
      const long long version = current.Integer(0);
      // Relies on kMigrations standing in ascending order, the newest last.
      if (version > kMigrations.back().version) {
        throw StoreError("the database's schema is newer than this board (version " +
                         std::to_string(version) + ")");
      }
      for (const Migration& migration : kMigrations) {
        if (migration.version > version) {
          Execute(migration.sqlite);
          Statement note(statements_, "INSERT INTO board_schema (version) VALUES (?)");
          note.Bind(1, migration.version).Step();
        }
      }
      Execute("COMMIT");
    } catch (...) {
      // Called directly because Execute could throw here and replace the error being reported.
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
  }

  struct Pending {
    const std::string& key;
    const std::string& name;
    const std::string& file;
    const std::vector<ProvenRun>& runs;
    Entry entry;
    std::exception_ptr error;
    bool done;
  };

  // Adds each submission of the batch, or finds the entry its key has (stored before, or
  // earlier in this batch), commits once, then ranks them all.
  void CommitBatch(const std::vector<Pending*>& batch) {
    // Held through the ranking too, so no other call on this store comes between the commit and
    // the ranks.
    const std::lock_guard lock(mutex_);
    try {
      Execute("BEGIN IMMEDIATE");
      for (Pending* pending : batch) {
        Statement insert(statements_,
                         "INSERT INTO games (game_key, name, file) VALUES (?, ?, ?) "
                         "ON CONFLICT (game_key) DO NOTHING RETURNING id");
        insert.Bind(1, pending->key).Bind(2, pending->name).Bind(3, pending->file);
        // No row returned means the key is taken, perhaps by an earlier submission of this batch,
        // whose insert is visible inside the transaction.
        if (!insert.Step()) {
          pending->entry.created = false;
          continue;
        }
        const long long id = insert.Integer(0);
        while (insert.Step()) {
        }
        for (const ProvenRun& run : pending->runs) {
          // Made anew for each run: the destructor's reset is what lets the same prepared
          // statement be bound again.
          Statement row(statements_,
                        "INSERT INTO runs (game_id, number, distance, ended, centre) "
                        "VALUES (?, ?, ?, ?, ?)");
          row.Bind(1, id).Bind(2, run.number).Bind(3, run.distance).Bind(4, run.ended);
          row.Bind(5, run.centre ? 1 : 0).Step();
        }
        pending->entry = Entry{id, pending->name, true, {}};
      }
      Execute("COMMIT");
    } catch (...) {
      // One failure undoes the whole batch, so each of its submitters gets the error and none is
      // told its game was stored.
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      for (Pending* pending : batch) {
        pending->error = std::current_exception();
      }
      return;
    }
    // Ranks come after the commit so that they count the whole batch: distances 900 and 1000 new
    // in an empty table rank 2 and 1, whichever was queued first.
    for (Pending* pending : batch) {
      try {
        if (pending->entry.created) {
          for (const ProvenRun& run : pending->runs) {
            pending->entry.runs.push_back({run, RankLocked(run)});
          }
        } else if (std::optional<Entry> existing = FindLocked(pending->key)) {
          pending->entry = *std::move(existing);
        } else {
          // Possible when another connection deletes the entry after the commit; mutex_ keeps this
          // store's own Remove out.
          throw StoreError("sqlite: the game's key is taken but its entry is gone");
        }
      } catch (...) {
        // The batch is committed by now, so only this submitter gets the error; sending a stored
        // game again finds the entry by its key.
        pending->error = std::current_exception();
      }
    }
  }

  long long RankLocked(const ProvenRun& run) {
    Statement query(statements_, kRankOfDistance);
    query.Bind(1, run.centre ? 1 : 0).Bind(2, run.distance).Step();
    return query.Integer(0) + 1;
  }

  // The caller holds mutex_. Ranks are computed at each call and not stored, so they move as runs
  // are added or removed.
  std::optional<Entry> FindLocked(const std::string& key) {
    Statement game(statements_, "SELECT id, name FROM games WHERE game_key = ?");
    game.Bind(1, key);
    if (!game.Step()) {
      return std::nullopt;
    }
    Entry entry{game.Integer(0), game.Text(1), false, {}};
    Statement runs(statements_,
                   "SELECT number, distance, ended, centre FROM runs WHERE game_id = ? "
                   "ORDER BY number");
    runs.Bind(1, entry.id);
    while (runs.Step()) {
      const ProvenRun run{static_cast<int>(runs.Integer(0)), runs.Integer(1), runs.Text(2),
                          runs.Integer(3) != 0};
      entry.runs.push_back({run, 0});
    }
    for (RankedRun& ranked : entry.runs) {
      ranked.rank = RankLocked(ranked.run);
    }
    return entry;
  }

  std::mutex mutex_;  // the connection's
  sqlite3* db_ = nullptr;
  Statements statements_{db_};  // used under mutex_, as the connection
  std::mutex queueMutex_;       // the submissions waiting for a commit
  std::condition_variable committed_;
  std::vector<Pending*> queue_;
  bool committing_ = false;
};

}  // namespace

std::unique_ptr<Store> OpenSqliteStore(const std::string& path) {
  return std::make_unique<SqliteStore>(path);
}

}  // namespace veltora::board
