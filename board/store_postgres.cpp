// SPDX-License-Identifier: MIT
// The runs in PostgreSQL, through libpq: the same schema and migrations as
// SQLite's. Several servers may share the database: migrations and the
// check for a demo sent twice take advisory locks inside their transactions.
#include <libpq-fe.h>

#include <mutex>

#include "board/store.h"
#include "board/store_open.h"

namespace {

// Keeps runs and their entries over a single libpq connection that the store owns and shares
// between the server's threads. Each public call takes the mutex, makes sure of the connection,
// then sends its SQL; the calls that write wrap theirs in a transaction, and advisory locks taken
// inside it hold off other servers until it ends. Migrate has to succeed before the other calls,
// since it creates their tables. Failures come back as false or nullopt with libpq's message in
// the error string.
constexpr int64_t MigrationLock = 0x5a454c4b;  // "ZELK"

// Owns one PGresult and clears it at the end of its scope, so early returns leak nothing. A null
// result, which libpq gives when it runs out of memory, counts as a failure in Ok(), and PQclear
// ignores it.
class Result {
  public:
    explicit Result(PGresult* result) : result_(result) {}
    ~Result() { PQclear(result_); }
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    PGresult* get() const { return result_; }
    bool Ok() const {
        ExecStatusType s = PQresultStatus(result_);
        return s == PGRES_COMMAND_OK || s == PGRES_TUPLES_OK;
    }

  private:
    PGresult* result_;
};

// Turns the text form in which a BYTEA column arrives back into raw bytes. The length comes from
// libpq, not from a terminator, because a demo may contain zero bytes.
std::string Unescape(const char* text) {
    size_t size = 0;
    unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(text), &size);
    std::string out(reinterpret_cast<const char*>(bytes), size);
    PQfreemem(bytes);
    return out;
}

class PostgresStore final : public BoardStore {
  public:
    explicit PostgresStore(PGconn* conn) : conn_(conn) {}
    ~PostgresStore() override { PQfinish(conn_); }

    bool Migrate(std::string& error) override {
        std::lock_guard lock(mutex_);
        if (!Connected(error) || !Exec("BEGIN", error)) return false;
        // The lock comes before the version table is made or read: a second server starting at the
        // same moment waits here, then reads the version the first one committed and finds nothing
        // left to do.
        bool ok =
            Exec("SELECT pg_advisory_xact_lock(" + std::to_string(MigrationLock) + ")", error) &&
            Exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)", error);
        int version = 0;
        if (ok) {
            Result q(PQexec(conn_, "SELECT version FROM schema_version"));
            ok = q.Ok();
            if (ok && PQntuples(q.get()) > 0) version = std::atoi(PQgetvalue(q.get(), 0, 0));
            if (!ok) error = Message();
        }
        std::vector<std::string> steps = SchemaSteps(Dialect::Postgres);
        // The version is also the index of the next step. A new database has no row, so version
        // stays 0, step 0 runs and inserts the row with 1; a database at 1 starts at index 1 and,
        // with a single step, runs nothing. Later steps update that row.
        for (size_t step = static_cast<size_t>(version); ok && step < steps.size(); ++step) {
            ok = Exec(steps[step], error) &&
                 Exec(version == 0 && step == 0
                          ? std::string("INSERT INTO schema_version VALUES (1)")
                          : "UPDATE schema_version SET version = " + std::to_string(step + 1),
                      error);
        }
        std::string ignored;
        if (!ok) {
            // Undoes the steps of this call together. Its own message goes to `ignored`, so the
            // caller still gets the error that stopped the migration.
            Exec("ROLLBACK", ignored);
            return false;
        }
        return Exec("COMMIT", error);
    }

    std::optional<int64_t> AddRun(const BoardRun& run, bool& existing,
                                  std::string& error) override {
        std::lock_guard lock(mutex_);
        existing = false;
        if (!Connected(error) || !Exec("BEGIN", error)) return std::nullopt;
        std::optional<int64_t> id = AddRunLocked(run, existing, error);
        std::string ignored;
        // A demo found again has written nothing, so rolling back only ends the transaction and
        // frees its lock; the id of the earlier run is still returned.
        if (!id || existing) {
            Exec("ROLLBACK", ignored);
            return id;
        }
        if (!Exec("COMMIT", error)) return std::nullopt;
        return id;
    }

    std::optional<std::vector<BoardEntry>> Table(int speed, const std::string& day, int limit,
                                                 std::string& error) override {
        std::lock_guard lock(mutex_);
        if (!Connected(error)) return std::nullopt;
        std::string s = std::to_string(speed), l = std::to_string(limit);
        // Parameters travel as text and are cast in the SQL. An empty day makes the first half of
        // the OR true, which lets entries of every day through.
        const char* values[] = {s.c_str(), day.c_str(), l.c_str()};
        Result q(PQexecParams(conn_,
                              "SELECT run_id, game, speed, score, name, submitted FROM entries "
                              "WHERE speed = $1::int AND ($2 = '' OR challenge_day = $2) "
                              "ORDER BY score DESC, id LIMIT $3::int",
                              3, nullptr, values, nullptr, nullptr, 0));
        if (!q.Ok()) return Fail(error);
        std::vector<BoardEntry> entries;
        for (int row = 0; row < PQntuples(q.get()); ++row) {
            BoardEntry e;
            e.runId = std::atoll(PQgetvalue(q.get(), row, 0));
            e.game = std::atoi(PQgetvalue(q.get(), row, 1));
            e.speed = std::atoi(PQgetvalue(q.get(), row, 2));
            e.score = std::atoi(PQgetvalue(q.get(), row, 3));
            e.name = Unescape(PQgetvalue(q.get(), row, 4));
            e.date = PQgetvalue(q.get(), row, 5);
            entries.push_back(std::move(e));
        }
        return entries;
    }

    std::optional<std::vector<uint8_t>> Demo(int64_t runId, std::string& error) override {
        std::lock_guard lock(mutex_);
        if (!Connected(error)) return std::nullopt;
        std::string id = std::to_string(runId);
        const char* values[] = {id.c_str()};
        Result q(PQexecParams(conn_, "SELECT demo FROM runs WHERE id = $1::bigint", 1, nullptr,
                              values, nullptr, nullptr, 0));
        if (!q.Ok()) return Fail(error);
        // An unknown id is not an error: the empty vector becomes the server's 404, while nullopt
        // becomes its 503.
        if (PQntuples(q.get()) == 0) return std::vector<uint8_t>{};
        std::string bytes = Unescape(PQgetvalue(q.get(), 0, 0));
        return std::vector<uint8_t>(bytes.begin(), bytes.end());
    }

  private:
    std::string Message() const { return std::string("postgresql: ") + PQerrorMessage(conn_); }
    std::nullopt_t Fail(std::string& error) {
        error = Message();
        return std::nullopt;
    }
    // A server that restarted in between gets one new connection.
    bool Connected(std::string& error) {
        // PQstatus reports the last known state and sends nothing. A connection that broke while
        // idle therefore fails the next command, and the call after that one resets it. The check
        // stands before BEGIN, so a reset never falls inside a transaction.
        if (PQstatus(conn_) == CONNECTION_OK) return true;
        PQreset(conn_);
        if (PQstatus(conn_) == CONNECTION_OK) return true;
        error = Message();
        return false;
    }
    bool Exec(const std::string& sql, std::string& error) {
        // PQexec accepts several statements in one string, which the schema steps rely on;
        // PQexecParams takes only one.
        Result r(PQexec(conn_, sql.c_str()));
        if (r.Ok()) return true;
        error = Message();
        return false;
    }

    // Runs inside AddRun's transaction with the mutex held; nullopt makes the caller roll back, so
    // a failed entry takes its run with it.
    std::optional<int64_t> AddRunLocked(const BoardRun& run, bool& existing, std::string& error) {
        const std::string key = std::to_string(DemoKey(run.demo));
        {
            const char* values[] = {key.c_str()};
            // Serialises senders of the same demo, across servers too. It is a statement of its
            // own ahead of the SELECT, so that under PostgreSQL's default isolation the SELECT
            // sees a row committed while this one waited.
            Result lock(PQexecParams(conn_, "SELECT pg_advisory_xact_lock($1::bigint)", 1, nullptr,
                                     values, nullptr, nullptr, 0));
            if (!lock.Ok()) return Fail(error);
            Result q(PQexecParams(conn_, "SELECT id, demo FROM runs WHERE demo_key = $1::bigint", 1,
                                  nullptr, values, nullptr, nullptr, 0));
            if (!q.Ok()) return Fail(error);
            for (int row = 0; row < PQntuples(q.get()); ++row) {
                std::string bytes = Unescape(PQgetvalue(q.get(), row, 1));
                // Different demos can share a key, so the bytes decide. Sizes are compared first
                // because std::equal reads as many bytes from run.demo as `bytes` has; the cast
                // makes a char of -1 equal to 255.
                if (bytes.size() == run.demo.size() &&
                    std::equal(bytes.begin(), bytes.end(), run.demo.begin(),
                               [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; })) {
                    existing = true;
                    return std::atoll(PQgetvalue(q.get(), row, 0));
                }
            }
        }
        std::string seed = std::to_string(run.seed);
        const char* values[] = {run.date.c_str(), seed.c_str(), run.challengeDay.c_str(),
                                key.c_str(), reinterpret_cast<const char*>(run.demo.data())};
        // libpq ignores lengths for text parameters; only the demo, sent in binary (format 1),
        // needs its own.
        const int lengths[] = {0, 0, 0, 0, static_cast<int>(run.demo.size())};
        const int formats[] = {0, 0, 0, 0, 1};
        Result add(PQexecParams(conn_,
                                "INSERT INTO runs (submitted, seed, challenge_day, demo_key, demo) "
                                "VALUES ($1, $2::bigint, $3, $4::bigint, $5::bytea) RETURNING id",
                                5, nullptr, values, lengths, formats, 0));
        if (!add.Ok() || PQntuples(add.get()) != 1) return Fail(error);
        const int64_t id = std::atoll(PQgetvalue(add.get(), 0, 0));
        const std::string runId = std::to_string(id);
        for (const BoardEntry& e : run.entries) {
            std::string game = std::to_string(e.game), speed = std::to_string(e.speed),
                        score = std::to_string(e.score);
            // These pointers borrow from the strings above, which must outlive the call. An empty
            // name still has a non-null pointer, so it is stored as zero bytes and not as NULL.
            const char* v[] = {runId.c_str(),           game.c_str(),  speed.c_str(),
                               score.c_str(),           e.name.data(), run.date.c_str(),
                               run.challengeDay.c_str()};
            const int len[] = {0, 0, 0, 0, static_cast<int>(e.name.size()), 0, 0};
            const int fmt[] = {0, 0, 0, 0, 1, 0, 0};
            Result entry(PQexecParams(
                conn_,
                "INSERT INTO entries (run_id, game, speed, score, name, submitted, challenge_day) "
                "VALUES ($1::bigint, $2::int, $3::int, $4::int, $5::bytea, $6, $7)",
                7, nullptr, v, len, fmt, 0));
            if (!entry.Ok()) return Fail(error);
        }
        return id;
    }

    PGconn* conn_;
    // Held from BEGIN to COMMIT or ROLLBACK: the transaction belongs to the connection, so another
    // thread's statement would otherwise land inside it.
    std::mutex mutex_;
};

}  // namespace

std::unique_ptr<BoardStore> OpenPostgresStore(const std::string& conninfo, std::string& error) {
    PGconn* conn = PQconnectdb(conninfo.c_str());
    // PQconnectdb hands back an object even when connecting fails, so it still has to be finished,
    // and only after its message has been copied.
    if (PQstatus(conn) != CONNECTION_OK) {
        error = std::string("postgresql: ") + PQerrorMessage(conn);
        while (!error.empty() && (error.back() == '\n' || error.back() == ' ')) error.pop_back();
        PQfinish(conn);
        return nullptr;
    }
    return std::make_unique<PostgresStore>(conn);
}
