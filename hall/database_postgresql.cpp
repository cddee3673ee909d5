// The hall's database on a PostgreSQL server, through libpq: parameters sent apart from
// the SQL, bytes as binary parameters, bytea read back from its hex form.
#include <libpq-fe.h>

#include "hall/database.h"

namespace hall {
namespace {

constexpr Oid bytea_oid = 17;

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

class PostgresConnection final : public Connection {
  public:
    explicit PostgresConnection(const std::string& url) {
        conn_ = PQconnectdb(url.c_str());
        if (PQstatus(conn_) != CONNECTION_OK) {
            std::string why = PQerrorMessage(conn_);
            PQfinish(conn_);
            throw DatabaseError("cannot reach the PostgreSQL server: " + why);
        }
        script("SET client_min_messages = warning");
    }
    ~PostgresConnection() override { PQfinish(conn_); }

    Dialect dialect() const override { return Dialect::postgresql; }

    std::vector<Row> query(const std::string& sql, const std::vector<Param>& params) override {
        std::vector<std::string> texts(params.size());
        std::vector<const char*> values(params.size());
        std::vector<int> lengths(params.size()), formats(params.size());
        std::vector<Oid> types(params.size());
        for (size_t i = 0; i < params.size(); ++i) {
            const Param& p = params[i];
            switch (p.kind) {
            case Param::Kind::null: values[i] = nullptr; break;
            case Param::Kind::integer:
                texts[i] = std::to_string(p.integer);
                values[i] = texts[i].c_str();
                types[i] = 20; // int8
                break;
            case Param::Kind::text:
                values[i] = p.text.c_str();
                types[i] = 25; // text
                break;
            case Param::Kind::blob:
                values[i] = p.text.data();
                lengths[i] = int(p.text.size());
                formats[i] = 1;
                types[i] = bytea_oid;
                break;
            }
        }
        PGresult* r = PQexecParams(conn_, sql.c_str(), int(params.size()), types.data(),
                                   values.data(), lengths.data(), formats.data(), 0);
        struct Clear {
            PGresult* r;
            ~Clear() { PQclear(r); }
        } clear{r};
        ExecStatusType status = PQresultStatus(r);
        if (status != PGRES_TUPLES_OK && status != PGRES_COMMAND_OK)
            throw DatabaseError(std::string("PostgreSQL: ") + PQresultErrorMessage(r));
        std::vector<Row> rows;
        int n = PQntuples(r), columns = PQnfields(r);
        for (int t = 0; t < n; ++t) {
            Row row;
            for (int c = 0; c < columns; ++c) {
                if (PQgetisnull(r, t, c)) {
                    row.emplace_back();
                    continue;
                }
                std::string v(PQgetvalue(r, t, c), size_t(PQgetlength(r, t, c)));
                if (PQftype(r, c) == bytea_oid) v = from_hex(v);
                row.emplace_back(std::move(v));
            }
            rows.push_back(std::move(row));
        }
        return rows;
    }

    void script(const std::string& sql) override {
        PGresult* r = PQexec(conn_, sql.c_str());
        ExecStatusType status = PQresultStatus(r);
        std::string why = PQresultErrorMessage(r);
        PQclear(r);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK)
            throw DatabaseError("PostgreSQL: " + why);
    }

    void begin_write() override { script("BEGIN"); }

  private:
    static std::string from_hex(const std::string& v) {
        if (v.size() < 2 || v[0] != '\\' || v[1] != 'x')
            throw DatabaseError("PostgreSQL: bytea not in its hex form");
        std::string out;
        out.reserve((v.size() - 2) / 2);
        for (size_t i = 2; i + 1 < v.size(); i += 2) {
            int hi = hex_digit(v[i]), lo = hex_digit(v[i + 1]);
            if (hi < 0 || lo < 0) throw DatabaseError("PostgreSQL: bad bytea");
            out += char(hi * 16 + lo);
        }
        return out;
    }
    PGconn* conn_ = nullptr;
};

} // namespace

std::unique_ptr<Connection> connect_postgresql(const std::string& url) {
    return std::make_unique<PostgresConnection>(url);
}

} // namespace hall
