// One connection to the hall's database, SQLite or PostgreSQL: the same SQL (parameters
// written $1, $2, ...), rows of text, blobs as their bytes. Not shared between threads.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace hall {

enum class Dialect { sqlite, postgresql };

// A parameter: text, an integer, bytes, or NULL.
struct Param {
    enum class Kind { null, text, integer, blob } kind = Kind::null;
    std::string text;
    int64_t integer = 0;
    static Param of(std::string t) { return {Kind::text, std::move(t), 0}; }
    static Param of(int64_t n) { return {Kind::integer, {}, n}; }
    static Param bytes(std::string b) { return {Kind::blob, std::move(b), 0}; }
};

// A column's value as text (integers in decimal, blobs as their bytes), or none for NULL.
using Row = std::vector<std::optional<std::string>>;

struct DatabaseError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class Connection {
  public:
    virtual ~Connection() = default;
    virtual Dialect dialect() const = 0;
    // Runs one statement; throws DatabaseError.
    virtual std::vector<Row> query(const std::string& sql, const std::vector<Param>& params = {}) = 0;
    // Several statements without parameters (a migration).
    virtual void script(const std::string& sql) = 0;
    // A transaction that writes: on SQLite it takes the write lock at once.
    virtual void begin_write() = 0;
    void commit() { script("COMMIT"); }
    void rollback() noexcept;
};

// "postgresql://..." or "postgres://..." (libpq's connection string), else a SQLite file.
std::unique_ptr<Connection> connect(const std::string& database);
bool is_postgresql(const std::string& database);

// Rolls back unless committed.
class Transaction {
  public:
    explicit Transaction(Connection& c) : c_(c) { c_.begin_write(); }
    ~Transaction() {
        if (!done_) c_.rollback();
    }
    void commit() {
        c_.commit();
        done_ = true;
    }
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;

  private:
    Connection& c_;
    bool done_ = false;
};

int64_t as_integer(const std::optional<std::string>& v);

} // namespace hall
