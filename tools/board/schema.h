// The board's one schema, as the migrations build it, in each database's words. A migration
// is never edited once released: a change is a new one at the end.
#pragma once

#include <array>

namespace veltora::board {

struct Migration {
  int version;
  const char* sqlite;
  const char* postgres;
};

inline constexpr std::array<Migration, 1> kMigrations = {{
    {1,
     "CREATE TABLE games ("
     " id INTEGER PRIMARY KEY AUTOINCREMENT,"
     " game_key TEXT NOT NULL UNIQUE,"
     " name TEXT NOT NULL,"
     " file TEXT NOT NULL,"
     " submitted TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')));"
     "CREATE TABLE runs ("
     " game_id INTEGER NOT NULL REFERENCES games (id) ON DELETE CASCADE,"
     " number INTEGER NOT NULL,"
     " distance INTEGER NOT NULL,"
     " ended TEXT NOT NULL,"
     " centre INTEGER NOT NULL,"
     " PRIMARY KEY (game_id, number));"
     "CREATE INDEX runs_by_distance ON runs (centre, distance DESC, game_id, number);",
     "CREATE TABLE games ("
     " id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,"
     " game_key TEXT NOT NULL UNIQUE,"
     " name TEXT NOT NULL,"
     " file TEXT NOT NULL,"
     " submitted TIMESTAMPTZ NOT NULL DEFAULT now());"
     "CREATE TABLE runs ("
     " game_id BIGINT NOT NULL REFERENCES games (id) ON DELETE CASCADE,"
     " number INTEGER NOT NULL,"
     " distance BIGINT NOT NULL,"
     " ended TEXT NOT NULL,"
     " centre INTEGER NOT NULL,"
     " PRIMARY KEY (game_id, number));"
     "CREATE INDEX runs_by_distance ON runs (centre, distance DESC, game_id, number);"},
}};

// The table that says which migrations a database has.
inline constexpr const char* kSchemaTable =
    "CREATE TABLE IF NOT EXISTS board_schema (version INTEGER NOT NULL)";

// The queries both databases share, with SQLite's `?`; PostgreSQL's text numbers them.
inline constexpr const char* kRankOfDistance =
    "SELECT count(*) FROM runs WHERE centre = ? AND distance > ?";
inline constexpr const char* kBest =
    "SELECT g.name, r.distance, r.ended, g.id, r.number FROM runs r JOIN games g ON g.id = "
    "r.game_id WHERE r.centre = ? ORDER BY r.distance DESC, g.id, r.number LIMIT ?";

}  // namespace veltora::board
