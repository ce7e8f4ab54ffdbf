// SPDX-License-Identifier: MIT
#include "board/store.h"

#include "board/store_open.h"

// Holds what both databases share: the schema as a list of steps, the key that finds a repeated
// demo, and the choice of store. A step's position is its version: PostgresStore::Migrate runs
// index 0 to reach version 1, so new steps go at the end, and an edit to an old one never reaches
// databases already past it.
std::vector<std::string> SchemaSteps(Dialect dialect) {
    const bool pg = dialect == Dialect::Postgres;
    const std::string id = pg ? "BIGSERIAL PRIMARY KEY" : "INTEGER PRIMARY KEY AUTOINCREMENT";
    const std::string bytes = pg ? "BYTEA" : "BLOB";
    return {
        // 1: runs and the games they proved.
        "CREATE TABLE runs (id " + id +
            ", submitted TEXT NOT NULL, seed BIGINT NOT NULL, "
            "challenge_day TEXT NOT NULL DEFAULT '', demo_key BIGINT NOT NULL, demo " +
            bytes +
            " NOT NULL);"
            "CREATE INDEX runs_demo_key ON runs (demo_key);"
            "CREATE TABLE entries (id " +
            id +
            ", run_id BIGINT NOT NULL REFERENCES runs (id), "
            "game INTEGER NOT NULL, speed INTEGER NOT NULL, score INTEGER NOT NULL, name " +
            bytes +
            " NOT NULL, submitted TEXT NOT NULL, challenge_day TEXT NOT NULL DEFAULT '');"
            "CREATE INDEX entries_table ON entries (speed, score DESC, id);"
            "CREATE INDEX entries_day ON entries (challenge_day, speed, score DESC, id);",
    };
}

int64_t DemoKey(const std::vector<uint8_t>& demo) {
    uint64_t h = 14695981039346656037ull;
    for (uint8_t b : demo) h = (h ^ b) * 1099511628211ull;
    // The shift drops the lowest bit, so hashes 6 and 7 both give key 3.
    return static_cast<int64_t>(h >> 1);  // a positive BIGINT in both databases
}

std::unique_ptr<BoardStore> OpenBoardStore(const std::string& database, std::string& error) {
    // Matches at position 0 alone, so a file path with such text further in still opens SQLite.
    if (database.rfind("postgresql://", 0) == 0 || database.rfind("postgres://", 0) == 0)
        return OpenPostgresStore(database, error);
    return OpenSqliteStore(database, error);
}
