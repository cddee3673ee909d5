// Which database a name means, and what both connections share.
#include "hall/database.h"

namespace hall {

std::unique_ptr<Connection> connect_sqlite(const std::string& path);
std::unique_ptr<Connection> connect_postgresql(const std::string& url);

bool is_postgresql(const std::string& database) {
    return database.rfind("postgresql://", 0) == 0 || database.rfind("postgres://", 0) == 0;
}

std::unique_ptr<Connection> connect(const std::string& database) {
    if (is_postgresql(database)) return connect_postgresql(database);
    return connect_sqlite(database);
}

void Connection::rollback() noexcept {
    try {
        script("ROLLBACK");
    } catch (const DatabaseError&) {
        // Nothing was begun, or the connection is gone: nothing to undo here.
    }
}

int64_t as_integer(const std::optional<std::string>& v) {
    if (!v) return 0;
    return std::stoll(*v);
}

} // namespace hall
