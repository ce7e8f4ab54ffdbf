// SPDX-License-Identifier: MIT
// The runs in one SQLite file, in WAL mode: readers never wait for the
// writer, and a run that was answered 201 is on disk (synchronous=FULL).
#include <sqlite3.h>

#include <mutex>

#include "board/store.h"
#include "board/store_open.h"

namespace {

// Keeps submitted runs with their demo bytes and score entries, and reads back ranked entries or a
// single demo. OpenSqliteStore configures a connection and hands it to a SqliteStore, which owns
// it from then on; on a new file Migrate has to create the tables before the other calls can work.
// AddRun wraps AddRunLocked in a transaction, so a run and its entries are stored together or not
// at all. Queries go through Statement, which finalizes them at the end of their scope. Failures
// return false or nullopt, with the SQLite message in error.
class Statement {
  public:
    // A failed prepare leaves stmt_ null, which is what operator bool reports; finalizing null
    // does nothing.
    Statement(sqlite3* db, const char* sql) { sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr); }
    ~Statement() { sqlite3_finalize(stmt_); }
    // A copy would finalize the same handle twice.
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    sqlite3_stmt* get() const { return stmt_; }
    explicit operator bool() const { return stmt_ != nullptr; }

  private:
    sqlite3_stmt* stmt_ = nullptr;
};

std::string ColumnText(sqlite3_stmt* stmt, int column) {
    const unsigned char* text = sqlite3_column_text(stmt, column);
    // A NULL column yields a null pointer, from which std::string must not be constructed.
    return text ? reinterpret_cast<const char*>(text) : "";
}

std::string ColumnBytes(sqlite3_stmt* stmt, int column) {
    const void* blob = sqlite3_column_blob(stmt, column);
    // Asked for after the blob call, so the size belongs to the representation just fetched;
    // embedded zero bytes survive.
    int size = sqlite3_column_bytes(stmt, column);
    return blob ? std::string(static_cast<const char*>(blob), static_cast<size_t>(size)) : "";
}

class SqliteStore final : public BoardStore {
  public:
    explicit SqliteStore(sqlite3* db) : db_(db) {}
    // sqlite3_close refuses while statements are open, so each Statement stays local to a method.
    ~SqliteStore() override { sqlite3_close(db_); }

    bool Migrate(std::string& error) override {
        std::lock_guard lock(mutex_);
        if (!Exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL);", error))
            return false;
        int version = 0;
        {
            Statement q(db_, "SELECT version FROM schema_version;");
            if (q && sqlite3_step(q.get()) == SQLITE_ROW) version = sqlite3_column_int(q.get(), 0);
        }
        std::vector<std::string> steps = SchemaSteps(Dialect::Sqlite);
        // The stored version is the number of steps applied, so it is also the index of the next
        // one: with version 2 and three steps, only steps[2] runs and the version becomes 3.
        for (size_t step = static_cast<size_t>(version); step < steps.size(); ++step) {
            std::string set =
                version == 0 && step == 0
                    ? "INSERT INTO schema_version VALUES (1);"
                    : "UPDATE schema_version SET version = " + std::to_string(step + 1) + ";";
            // A step and its version number commit together, so a failed step is not counted and
            // is tried again by the next Migrate.
            if (!Exec("BEGIN IMMEDIATE;", error)) return false;
            if (!Exec(steps[step], error) || !Exec(set, error)) {
                std::string ignored;
                Exec("ROLLBACK;", ignored);
                return false;
            }
            if (!Exec("COMMIT;", error)) return false;
        }
        return true;
    }

    std::optional<int64_t> AddRun(const BoardRun& run, bool& existing,
                                  std::string& error) override {
        std::lock_guard lock(mutex_);
        existing = false;
        // IMMEDIATE takes the write lock before the duplicate check, so no other connection can
        // insert the same demo between check and insert.
        if (!Exec("BEGIN IMMEDIATE;", error)) return std::nullopt;
        std::optional<int64_t> id = AddRunLocked(run, existing, error);
        std::string ignored;
        // A duplicate wrote nothing, so its transaction is dropped, yet the earlier run's id is
        // still returned. Rollback messages go to ignored to keep the first error.
        if (!id || existing) {
            Exec("ROLLBACK;", ignored);
            return id;
        }
        if (!Exec("COMMIT;", error)) {
            Exec("ROLLBACK;", ignored);
            return std::nullopt;
        }
        return id;
    }

    std::optional<std::vector<BoardEntry>> Table(int speed, const std::string& day, int limit,
                                                 std::string& error) override {
        std::lock_guard lock(mutex_);
        // An empty day turns the day filter off. Equal scores rank by id, which keeps their order
        // stable.
        Statement q(db_,
                    "SELECT run_id, game, speed, score, name, submitted FROM entries "
                    "WHERE speed = ?1 AND (?2 = '' OR challenge_day = ?2) "
                    "ORDER BY score DESC, id LIMIT ?3;");
        if (!q) return Fail(error);
        sqlite3_bind_int(q.get(), 1, speed);
        sqlite3_bind_text(q.get(), 2, day.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(q.get(), 3, limit);
        std::vector<BoardEntry> entries;
        int rc;
        while ((rc = sqlite3_step(q.get())) == SQLITE_ROW) {
            BoardEntry e;
            e.runId = sqlite3_column_int64(q.get(), 0);
            e.game = sqlite3_column_int(q.get(), 1);
            e.speed = sqlite3_column_int(q.get(), 2);
            e.score = sqlite3_column_int(q.get(), 3);
            e.name = ColumnBytes(q.get(), 4);
            e.date = ColumnText(q.get(), 5);
            entries.push_back(std::move(e));
        }
        if (rc != SQLITE_DONE) return Fail(error);
        return entries;
    }

    std::optional<std::vector<uint8_t>> Demo(int64_t runId, std::string& error) override {
        std::lock_guard lock(mutex_);
        Statement q(db_, "SELECT demo FROM runs WHERE id = ?1;");
        if (!q) return Fail(error);
        sqlite3_bind_int64(q.get(), 1, runId);
        int rc = sqlite3_step(q.get());
        // No such run is an empty vector, not an error; nullopt is left for database failures.
        if (rc == SQLITE_DONE) return std::vector<uint8_t>{};
        if (rc != SQLITE_ROW) return Fail(error);
        std::string bytes = ColumnBytes(q.get(), 0);
        return std::vector<uint8_t>(bytes.begin(), bytes.end());
    }

  private:
    // Returns nullopt_t so that it fits every optional result. Call it before any other use of the
    // connection replaces the message.
    std::nullopt_t Fail(std::string& error) {
        error = std::string("sqlite: ") + sqlite3_errmsg(db_);
        return std::nullopt;
    }

    bool Exec(const std::string& sql, std::string& error) {
        char* message = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) == SQLITE_OK) return true;
        error = std::string("sqlite: ") + (message ? message : sqlite3_errmsg(db_));
        sqlite3_free(message);
        return false;
    }

    // Expects mutex_ held and a transaction open; the caller commits or rolls back.
    std::optional<int64_t> AddRunLocked(const BoardRun& run, bool& existing, std::string& error) {
        const int64_t key = DemoKey(run.demo);
        {
            Statement q(db_, "SELECT id, demo FROM runs WHERE demo_key = ?1;");
            if (!q) return Fail(error);
            sqlite3_bind_int64(q.get(), 1, key);
            while (sqlite3_step(q.get()) == SQLITE_ROW) {
                std::string bytes = ColumnBytes(q.get(), 1);
                // An equal key only makes a candidate; the whole demo decides. The size test comes
                // first because std::equal is given no end for the second range. The cast matters
                // where char is signed: a stored 0xFF would read as -1 and never equal 255.
                if (bytes.size() == run.demo.size() &&
                    std::equal(bytes.begin(), bytes.end(), run.demo.begin(),
                               [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; })) {
                    existing = true;
                    return sqlite3_column_int64(q.get(), 0);
                }
            }
        }
        Statement add(db_,
                      "INSERT INTO runs (submitted, seed, challenge_day, demo_key, demo) "
                      "VALUES (?1, ?2, ?3, ?4, ?5);");
        if (!add) return Fail(error);
        sqlite3_bind_text(add.get(), 1, run.date.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(add.get(), 2, run.seed);
        sqlite3_bind_text(add.get(), 3, run.challengeDay.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_int64(add.get(), 4, key);
        sqlite3_bind_blob(add.get(), 5, run.demo.data(), static_cast<int>(run.demo.size()),
                          SQLITE_TRANSIENT);
        if (sqlite3_step(add.get()) != SQLITE_DONE) return Fail(error);
        // Read before the entries go in, since their inserts change the last rowid.
        const int64_t id = sqlite3_last_insert_rowid(db_);
        for (const BoardEntry& e : run.entries) {
            Statement entry(db_,
                            "INSERT INTO entries (run_id, game, speed, score, name, submitted, "
                            "challenge_day) VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7);");
            if (!entry) return Fail(error);
            sqlite3_bind_int64(entry.get(), 1, id);
            sqlite3_bind_int(entry.get(), 2, e.game);
            sqlite3_bind_int(entry.get(), 3, e.speed);
            sqlite3_bind_int(entry.get(), 4, e.score);
            // Bound as a blob with its length, so a name's bytes are kept as they are; Table reads
            // them with ColumnBytes.
            sqlite3_bind_blob(entry.get(), 5, e.name.data(), static_cast<int>(e.name.size()),
                              SQLITE_TRANSIENT);
            // Date and challenge day come from the run; the entry's own date and runId are not
            // used.
            sqlite3_bind_text(entry.get(), 6, run.date.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(entry.get(), 7, run.challengeDay.c_str(), -1, SQLITE_TRANSIENT);
            if (sqlite3_step(entry.get()) != SQLITE_DONE) return Fail(error);
        }
        return id;
    }

    sqlite3* db_;
    // Held for the whole of each public operation, so threads cannot mix statements into another's
    // transaction. It is not recursive: public methods must not call each other.
    std::mutex mutex_;
};

}  // namespace

std::unique_ptr<BoardStore> OpenSqliteStore(const std::string& path, std::string& error) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) !=
        SQLITE_OK) {
        // A failed open usually still gives a handle, which carries the message and must be closed
        // after the text is copied.
        error = "sqlite: " + path + ": " + (db ? sqlite3_errmsg(db) : "cannot be opened");
        sqlite3_close(db);
        return nullptr;
    }
    // Waits up to 10 seconds for another connection's lock; set first so that it also covers the
    // switch to WAL.
    sqlite3_busy_timeout(db, 10000);
    char* message = nullptr;
    // Foreign keys and synchronous are per-connection settings, so every open has to repeat them.
    if (sqlite3_exec(db,
                     "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL; PRAGMA foreign_keys=ON;",
                     nullptr, nullptr, &message) != SQLITE_OK) {
        error = "sqlite: " + path + ": " + (message ? message : "cannot be set up");
        sqlite3_free(message);
        sqlite3_close(db);
        return nullptr;
    }
    return std::make_unique<SqliteStore>(db);
}
