// How one migration reads on each database.
#include "hall/migrations.h"

namespace hall {

std::string migration_sql(const Migration& m, Dialect d) {
    bool pg = d == Dialect::postgresql;
    std::string sql = m.sql;
    auto replace = [&](const std::string& from, const std::string& to) {
        for (size_t at = sql.find(from); at != std::string::npos; at = sql.find(from, at))
            sql.replace(at, from.size(), to);
    };
    replace("${ID_COLUMN}",
            pg ? "BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY" : "INTEGER PRIMARY KEY");
    replace("${BLOB}", pg ? "BYTEA" : "BLOB");
    return sql;
}

} // namespace hall
