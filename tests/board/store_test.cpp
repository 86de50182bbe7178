// The stores, SQLite always and PostgreSQL when VELTORA_BOARD_TEST_POSTGRESQL names one
// (tests/board/board_test.py starts a server and runs these again on it).
#include "tools/board/store.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace veltora::board {
namespace {

// "sqlite" is a marker, not a path: SetUp swaps it for a fresh file, while any other value goes to
// OpenStore unchanged. The list is built when the suite is instantiated, so the variable must be
// set before the program starts.
std::vector<std::string> Locations() {
  std::vector<std::string> locations = {"sqlite"};
  if (const char* url = std::getenv("VELTORA_BOARD_TEST_POSTGRESQL")) {
    locations.emplace_back(url);
  }
  return locations;
}

class StoreTest : public testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    if (GetParam() == "sqlite") {
      // The process id keeps parallel test programs apart, the counter the cases within one
      // program.
      folder_ = std::filesystem::temp_directory_path() /
                ("board-store-" + std::to_string(getpid()) + "-" + std::to_string(++count_));
      std::filesystem::create_directories(folder_);
      location_ = (folder_ / "board.sqlite").string();
    } else {
      location_ = GetParam();
      store_ = OpenStore(location_, 4);
      Wipe();
    }
    store_ = OpenStore(location_, 4);
  }
  void TearDown() override {
    // The store goes before its folder, so the database is not deleted while still in use. folder_
    // stays empty for PostgreSQL, which has nothing on disk to remove here.
    store_.reset();
    if (!folder_.empty()) {
      std::filesystem::remove_all(folder_);
    }
  }
  // The PostgreSQL database is shared by the cases: each starts from no entries.
  void Wipe() {
    // Best gives a row per run, so an entry with two runs comes up twice; the second Remove
    // returns false, which is harmless. Both tables must be walked, as an entry with centre runs
    // alone is missing from the first.
    for (const BestRow& row : store_->Best(false, 1000)) {
      store_->Remove(row.id);
    }
    for (const BestRow& row : store_->Best(true, 1000)) {
      store_->Remove(row.id);
    }
  }
  // The number becomes the last digit of the minutes, so it must stay within 0 to 9: Run(2, 80)
  // ends at 14:02:00.
  static ProvenRun Run(int number, long long distance, bool centre = false) {
    return {number, distance, "2026-12-26T14:0" + std::to_string(number) + ":00", centre};
  }

  std::filesystem::path folder_;
  std::string location_;
  std::unique_ptr<Store> store_;
  // Static because googletest builds a new fixture object for each case; a plain member would
  // start again at 0 and repeat folder names.
  static inline int count_ = 0;
};

TEST_P(StoreTest, TheFirstSubmitterKeepsAGame) {
  const Entry first = store_->Add("key-a", "first", "file A", {Run(1, 120), Run(2, 80)});
  EXPECT_TRUE(first.created);
  const Entry again = store_->Add("key-a", "second", "file A retouched", {Run(1, 999999)});
  EXPECT_FALSE(again.created);
  EXPECT_EQ(again.id, first.id);
  EXPECT_EQ(again.name, "first");
  ASSERT_EQ(again.runs.size(), 2u);
  EXPECT_EQ(again.runs[0].run.distance, 120);
  // Read back from the store, since the entry returned by Add does not show whether the retouched
  // file replaced the first.
  EXPECT_EQ(store_->File(first.id), "file A");
  ASSERT_TRUE(store_->Find("key-a"));
  EXPECT_FALSE(store_->Find("key-b"));
}

TEST_P(StoreTest, RanksAreSharedByEqualDistancesAndTablesApart) {
  const Entry a = store_->Add("a", "ann", "A", {Run(1, 100), Run(2, 300)});
  const Entry b = store_->Add("b", "bob", "B", {Run(1, 300), Run(2, 50, true)});
  const Entry c = store_->Add("c", "cy", "C", {Run(1, 200), Run(2, 70, true)});
  EXPECT_EQ(a.runs[1].rank, 1);
  EXPECT_EQ(b.runs[0].rank, 1);  // 300 ties 300
  EXPECT_EQ(c.runs[0].rank, 3);  // behind the two of 300
  EXPECT_EQ(c.runs[1].rank, 1);  // the centre table has its own ranks
  const std::vector<BestRow> best = store_->Best(false, 10);
  ASSERT_EQ(best.size(), 4u);
  // Rank 2 is skipped after the tie, and the tied rows come in the order they were added, ann
  // before bob.
  const std::vector<std::pair<long long, long long>> expected = {
      {1, a.id}, {1, b.id}, {3, c.id}, {4, a.id}};
  for (std::size_t i = 0; i < best.size(); ++i) {
    EXPECT_EQ(best[i].rank, expected[i].first) << i;
    EXPECT_EQ(best[i].id, expected[i].second) << i;
  }
  EXPECT_EQ(store_->Best(false, 2).size(), 2u);
  const std::vector<BestRow> centre = store_->Best(true, 10);
  ASSERT_EQ(centre.size(), 2u);
  EXPECT_EQ(centre[0].name, "cy");
  // Ranks are worked out anew on each lookup: ann's 100 had only her own 300 ahead of it when
  // added, and now has 300, 300 and 200.
  EXPECT_EQ(store_->Find("a")->runs[0].rank, 4);
}

TEST_P(StoreTest, RemovingAnEntryTakesItsRunsAndFreesItsKey) {
  const Entry a = store_->Add("a", "ann", "A", {Run(1, 100)});
  EXPECT_TRUE(store_->Remove(a.id));
  EXPECT_FALSE(store_->Remove(a.id));
  EXPECT_TRUE(store_->Best(false, 10).empty());
  EXPECT_FALSE(store_->File(a.id));
  EXPECT_TRUE(store_->Add("a", "bob", "A", {Run(1, 100)}).created);
}

TEST_P(StoreTest, HostileTextIsStoredAsText) {
  const std::string name = "'); DROP TABLE runs;--";
  // Holds a backslash followed by x00, not a zero byte, along with the placeholder forms of both
  // databases, $1 and ?.
  const std::string file = "game 1.0.0.0 x\n\\x00 $1 ? '\"";
  const Entry entry = store_->Add("k' OR '1'='1", name, file, {Run(1, 10)});
  EXPECT_EQ(store_->File(entry.id), file);
  EXPECT_EQ(store_->Best(false, 1).at(0).name, name);
  // Were the key spliced into the SQL, its OR would match the stored row and Find would return an
  // entry.
  EXPECT_FALSE(store_->Find("x' OR '1'='1"));
}

TEST_P(StoreTest, ConcurrentSubmissionsOfOneGameMakeOneEntry) {
  std::atomic<int> created = 0;
  std::vector<std::thread> threads;
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([&, i] {
      for (int k = 0; k < 20; ++k) {
        // All 8 threads add the same 20 keys, 160 calls in all, so each key is contested and just
        // one caller may see created.
        const Entry entry =
            store_->Add("key" + std::to_string(k), "p" + std::to_string(i), "F", {Run(1, k)});
        created += entry.created ? 1 : 0;
      }
    });
  }
  for (std::thread& thread : threads) {
    thread.join();
  }
  EXPECT_EQ(created, 20);
  EXPECT_EQ(store_->Best(false, 1000).size(), 20u);
}

TEST_P(StoreTest, MigratingTwiceChangesNothing) {
  const Entry a = store_->Add("a", "ann", "A", {Run(1, 100)});
  store_.reset();
  // Opening an existing database runs the schema setup over it again, which must leave the stored
  // entry alone.
  store_ = OpenStore(location_, 2);
  EXPECT_EQ(store_->File(a.id), "A");
}

INSTANTIATE_TEST_SUITE_P(Databases, StoreTest, testing::ValuesIn(Locations()),
                         [](const testing::TestParamInfo<std::string>& param) {
                           // Test names allow only letters, digits and underscores, so a database
                           // URL cannot serve as one.
                           return param.param == "sqlite" ? std::string("SQLite")
                                                          : std::string("PostgreSQL");
                         });

TEST(SqliteStoreTest, RefusesASchemaNewerThanItsOwn) {
  const auto folder =
      std::filesystem::temp_directory_path() / ("board-schema-" + std::to_string(getpid()));
  std::filesystem::create_directories(folder);
  const std::string path = (folder / "board.sqlite").string();
  // Opened just to create the schema, then released so that the row below can be written through
  // SQLite directly.
  OpenStore(path, 1).reset();
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "INSERT INTO board_schema VALUES (99)", nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  EXPECT_THROW(OpenStore(path, 1), StoreError);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace veltora::board
