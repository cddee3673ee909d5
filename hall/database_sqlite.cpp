// The hall's database in one SQLite file: WAL, foreign keys, a wait for the write lock.
#include <sqlite3.h>

#include <cctype>

#include "hall/database.h"

namespace hall {
namespace {

// $N becomes ?N, SQLite's numbered parameter.
std::string numbered(const std::string& sql) {
    std::string out = sql;
    for (size_t i = 0; i + 1 < out.size(); ++i)
        if (out[i] == '$' && std::isdigit(static_cast<unsigned char>(out[i + 1]))) out[i] = '?';
    return out;
}

class SqliteConnection final : public Connection {
  public:
    explicit SqliteConnection(const std::string& path) {
        int rc = sqlite3_open_v2(path.c_str(), &db_,
                                 SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                                 nullptr);
        if (rc != SQLITE_OK) {
            std::string why = db_ ? sqlite3_errmsg(db_) : sqlite3_errstr(rc);
            sqlite3_close(db_);
            throw DatabaseError("cannot open " + path + ": " + why);
        }
        sqlite3_busy_timeout(db_, 30000);
        script("PRAGMA journal_mode = WAL; PRAGMA synchronous = FULL; PRAGMA foreign_keys = ON");
    }
    ~SqliteConnection() override { sqlite3_close(db_); }

    Dialect dialect() const override { return Dialect::sqlite; }

    std::vector<Row> query(const std::string& sql, const std::vector<Param>& params) override {
        sqlite3_stmt* st = nullptr;
        std::string text = numbered(sql);
        if (sqlite3_prepare_v2(db_, text.c_str(), int(text.size()), &st, nullptr) != SQLITE_OK)
            fail("prepare");
        struct Finalize {
            sqlite3_stmt* s;
            ~Finalize() { sqlite3_finalize(s); }
        } finalize{st};
        for (size_t i = 0; i < params.size(); ++i) {
            const Param& p = params[i];
            int at = int(i + 1), rc = SQLITE_OK;
            switch (p.kind) {
            case Param::Kind::null: rc = sqlite3_bind_null(st, at); break;
            case Param::Kind::integer: rc = sqlite3_bind_int64(st, at, p.integer); break;
            case Param::Kind::text:
                rc = sqlite3_bind_text(st, at, p.text.data(), int(p.text.size()), SQLITE_STATIC);
                break;
            case Param::Kind::blob:
                rc = sqlite3_bind_blob(st, at, p.text.data(), int(p.text.size()), SQLITE_STATIC);
                break;
            }
            if (rc != SQLITE_OK) fail("bind");
        }
        std::vector<Row> rows;
        for (;;) {
            int rc = sqlite3_step(st);
            if (rc == SQLITE_DONE) break;
            if (rc != SQLITE_ROW) fail("step");
            Row row;
            int n = sqlite3_column_count(st);
            for (int c = 0; c < n; ++c) {
                if (sqlite3_column_type(st, c) == SQLITE_NULL) {
                    row.emplace_back();
                    continue;
                }
                const void* data = sqlite3_column_blob(st, c);
                int size = sqlite3_column_bytes(st, c);
                row.emplace_back(std::string(static_cast<const char*>(data), size_t(size)));
            }
            rows.push_back(std::move(row));
        }
        return rows;
    }

    void script(const std::string& sql) override {
        char* error = nullptr;
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
            std::string why = error ? error : "unknown error";
            sqlite3_free(error);
            throw DatabaseError("SQLite: " + why);
        }
    }

    void begin_write() override { script("BEGIN IMMEDIATE"); }

  private:
    [[noreturn]] void fail(const char* what) {
        throw DatabaseError(std::string("SQLite ") + what + ": " + sqlite3_errmsg(db_));
    }
    sqlite3* db_ = nullptr;
};

} // namespace

std::unique_ptr<Connection> connect_sqlite(const std::string& path) {
    return std::make_unique<SqliteConnection>(path);
}

} // namespace hall
