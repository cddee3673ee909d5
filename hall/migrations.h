// The schema's migrations, in order: schema/NNN_*.sql, built into the server. Each is
// written once for both databases, with ${ID_COLUMN} and ${BLOB} for what they name apart.
#pragma once
#include <string>
#include <vector>

#include "hall/database.h"

namespace hall {

struct Migration {
    const char* name;
    const char* sql;
};

const std::vector<Migration>& migrations();
std::string migration_sql(const Migration& m, Dialect d);

} // namespace hall
