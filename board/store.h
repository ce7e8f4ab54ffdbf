// SPDX-License-Identifier: MIT
// Where the hall of fame keeps its runs: one interface, two databases
// (SQLite in a file by default, PostgreSQL at scale) with the same schema and
// migrations. The server holds no state beside it, so several servers can
// share one PostgreSQL.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// One game of a submitted run that the replay proved.
struct BoardEntry {
    int64_t runId = 0;
    int game = 0;      // 1 for the run's first game
    int speed = 0;     // 0..9, shown as 1..10
    int score = 0;     // what the game scored
    std::string name;  // code page 437 bytes as typed (or as submitted)
    std::string date;  // the day it was submitted, YYYY-MM-DD (UTC)
};

struct BoardRun {
    std::vector<uint8_t> demo;
    uint32_t seed = 0;
    std::string date;          // YYYY-MM-DD (UTC)
    std::string challengeDay;  // the day whose seed it was played with, or empty
    std::vector<BoardEntry> entries;
};

class BoardStore {
  public:
    virtual ~BoardStore() = default;
    // Brings the schema to the newest version; false with a line in `error`.
    virtual bool Migrate(std::string& error) = 0;
    // Stores the run and its entries in one transaction. A demo already
    // stored answers its run's id with `existing` set, and stores nothing.
    virtual std::optional<int64_t> AddRun(const BoardRun& run, bool& existing,
                                          std::string& error) = 0;
    // The best `limit` entries of a speed level (of one day's challenge when
    // `day` is given), best first; equal scores in the order they came.
    virtual std::optional<std::vector<BoardEntry>> Table(int speed, const std::string& day,
                                                         int limit, std::string& error) = 0;
    virtual std::optional<std::vector<uint8_t>> Demo(int64_t runId, std::string& error) = 0;
};

// "postgresql://..." or "postgres://..." opens PostgreSQL (libpq's
// connection string); anything else is the path of an SQLite file.
std::unique_ptr<BoardStore> OpenBoardStore(const std::string& database, std::string& error);

// The schema, newest last; each step runs once, in a transaction, and
// `schema_version` says how far a database has come. `Dialect` picks the
// few words the two databases spell differently.
enum class Dialect { Sqlite, Postgres };
std::vector<std::string> SchemaSteps(Dialect dialect);

// FNV-1a of the demo's bytes: the index that finds a demo sent twice (the
// bytes themselves are compared too).
int64_t DemoKey(const std::vector<uint8_t>& demo);
