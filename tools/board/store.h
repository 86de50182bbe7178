// Where the board keeps its entries: SQLite by default, PostgreSQL for several boards at once.
// Both hold one schema, brought up to date by the migrations when the board starts.
#pragma once

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace veltora::board {

struct ProvenRun {
  int number = 0;          // from 1, in the game
  long long distance = 0;  // what the replay reached
  std::string ended;       // YYYY-MM-DDTHH:MM:SS
  bool centre = false;     // the centre-star mode was on: ranked apart
};

struct RankedRun {
  ProvenRun run;
  long long rank = 0;  // among the runs of its table (main or centre): 1 + those further
};

struct Entry {
  long long id = 0;
  std::string name;
  bool created = false;  // this submission made it; false when the game was there already
  std::vector<RankedRun> runs;
};

struct BestRow {
  long long rank = 0;
  std::string name;
  long long distance = 0;
  std::string ended;
  long long id = 0;
  int number = 0;
};

// A database that failed: the request gets a 5xx, nothing is acknowledged.
class StoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Every method may be called from any thread at once.
class Store {
 public:
  virtual ~Store() = default;
  // The entry of this canonical game's key, with its runs' present ranks.
  virtual std::optional<Entry> Find(const std::string& key) = 0;
  // Adds the game with its runs in one transaction, committed before this returns; when the
  // key is taken already (by this board or another) the entry that holds it.
  virtual Entry Add(const std::string& key, const std::string& name, const std::string& file,
                    const std::vector<ProvenRun>& runs) = 0;
  // The best runs of the main table (or of the centre-star table), best first; equal
  // distances share a rank and stand in the order they came.
  virtual std::vector<BestRow> Best(bool centre, int limit) = 0;
  // The stored file of an entry.
  virtual std::optional<std::string> File(long long id) = 0;
  // Removes an entry and its runs; false when there was none.
  virtual bool Remove(long long id) = 0;
};

// `postgresql://…` or `postgres://…` opens PostgreSQL; anything else is a SQLite file.
// Applies the migrations; throws StoreError when the database cannot be opened or migrated.
std::unique_ptr<Store> OpenStore(const std::string& location, int connections);

std::unique_ptr<Store> OpenSqliteStore(const std::string& path);
std::unique_ptr<Store> OpenPostgresStore(const std::string& conninfo, int connections);

// Ranks rows ordered best first: equal distances share the rank of the first of them.
void AssignRanks(std::vector<BestRow>& rows);

}  // namespace veltora::board
