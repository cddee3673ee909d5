// The hall's queries: the same for SQLite and PostgreSQL but for the claim's row lock.
#include "hall/store.h"

#include <signal.h>

#include <cstdlib>
#include <cstring>
#include <random>

#include "hall/migrations.h"

namespace hall {
namespace {

State parse_state(const std::string& s) {
    if (s == "verified") return State::verified;
    if (s == "refused") return State::refused;
    return State::queued;
}

std::string new_token() {
    static thread_local std::mt19937_64 random{std::random_device{}()};
    static const char digits[] = "0123456789abcdef";
    std::string t;
    for (int i = 0; i < 4; ++i) {
        uint64_t n = random();
        for (int j = 0; j < 16; ++j, n >>= 4)
            t += digits[n & 15];
    }
    return t;
}

Entry entry_from(const Row& r) {
    Entry e;
    e.recording_id = as_integer(r[0]);
    e.place = int(as_integer(r[1]));
    e.name = r[2].value_or("");
    e.score = as_integer(r[3]);
    e.level = int(as_integer(r[4]));
    e.date = r[5].value_or("");
    e.verified_at = as_integer(r[6]);
    e.game_version = r[7].value_or("");
    return e;
}

const char* entry_columns =
    "recording_id, place, name, score, level, date, verified_at, game_version";

} // namespace

const char* state_name(State s) {
    switch (s) {
    case State::queued: return "queued";
    case State::verified: return "verified";
    case State::refused: return "refused";
    }
    return "queued";
}

Store::Store(const std::string& database) : db_(connect(database)) { migrate(); }

int newest_schema_version() { return int(migrations().size()); }

void Store::migrate() {
    Transaction t(*db_);
    if (db_->dialect() == Dialect::postgresql) {
        // Servers and workers starting at once migrate one after the other.
        db_->query("SELECT pg_advisory_xact_lock(7368817)");
    }
    db_->script("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
    auto rows = db_->query("SELECT version FROM schema_version");
    int version = rows.empty() ? 0 : int(as_integer(rows[0][0]));
    if (rows.empty()) db_->query("INSERT INTO schema_version (version) VALUES (0)");
    int newest = newest_schema_version();
    if (version > newest)
        throw DatabaseError("the store's schema is at version " + std::to_string(version) +
                            ", newer than this server's " + std::to_string(newest) +
                            ": run a newer snarlwyrm-hall");
    for (int v = version + 1; v <= newest; ++v) {
        db_->script(migration_sql(migrations()[size_t(v - 1)], db_->dialect()));
        db_->query("UPDATE schema_version SET version = $1", {Param::of(int64_t(v))});
    }
    t.commit();
}

int Store::schema_version() {
    return int(as_integer(db_->query("SELECT version FROM schema_version")[0][0]));
}

Submitted Store::submit(const std::string& hash, const std::string& bytes, int64_t now,
                        int64_t max_queued) {
    auto known = db_->query("SELECT id FROM recordings WHERE hash = $1", {Param::of(hash)});
    if (!known.empty()) return {as_integer(known[0][0]), true};
    Transaction t(*db_);
    if (max_queued > 0 && as_integer(db_->query("SELECT count(*) FROM jobs")[0][0]) >= max_queued)
        throw QueueFull{};
    auto made = db_->query(
        "INSERT INTO recordings (hash, bytes, size, received_at, state) "
        "VALUES ($1, $2, $3, $4, 'queued') ON CONFLICT (hash) DO NOTHING RETURNING id",
        {Param::of(hash), Param::bytes(bytes), Param::of(int64_t(bytes.size())), Param::of(now)});
    if (made.empty()) { // sent at the same moment by another
        t.commit();
        known = db_->query("SELECT id FROM recordings WHERE hash = $1", {Param::of(hash)});
        return {as_integer(known.at(0)[0]), true};
    }
    int64_t id = as_integer(made[0][0]);
    db_->query("INSERT INTO jobs (recording_id, queued_at) VALUES ($1, $2)",
               {Param::of(id), Param::of(now)});
    t.commit();
    return {id, false};
}

std::optional<RecordingInfo> Store::recording(int64_t id) {
    auto rows = db_->query(
        "SELECT r.id, r.state, r.reason, r.game_version, r.received_at, r.decided_at, r.size, "
        "COALESCE(j.attempts, 0) FROM recordings r LEFT JOIN jobs j ON j.recording_id = r.id "
        "WHERE r.id = $1",
        {Param::of(id)});
    if (rows.empty()) return std::nullopt;
    const Row& r = rows[0];
    RecordingInfo info;
    info.id = as_integer(r[0]);
    info.state = parse_state(r[1].value_or(""));
    info.reason = r[2].value_or("");
    info.game_version = r[3].value_or("");
    info.received_at = as_integer(r[4]);
    if (r[5]) info.decided_at = as_integer(r[5]);
    info.size = as_integer(r[6]);
    info.attempts = int(as_integer(r[7]));
    for (const Row& e : db_->query(std::string("SELECT ") + entry_columns +
                                       " FROM entries WHERE recording_id = $1 ORDER BY place",
                                   {Param::of(id)}))
        info.entries.push_back(entry_from(e));
    return info;
}

std::optional<std::string> Store::recording_bytes(int64_t id) {
    auto rows = db_->query("SELECT bytes FROM recordings WHERE id = $1", {Param::of(id)});
    if (rows.empty()) return std::nullopt;
    return rows[0][0].value_or("");
}

HallPage Store::hall(int64_t page, int64_t per_page, int64_t since) {
    HallPage out;
    out.total = as_integer(db_->query("SELECT count(*) FROM entries WHERE verified_at >= $1",
                                      {Param::of(since)})[0][0]);
    auto rows = db_->query(std::string("SELECT ") + entry_columns +
                               " FROM entries WHERE verified_at >= $1 ORDER BY score DESC, "
                               "verified_at, recording_id, place LIMIT $2 OFFSET $3",
                           {Param::of(since), Param::of(per_page),
                            Param::of((page - 1) * per_page)});
    for (const Row& r : rows)
        out.entries.push_back(entry_from(r));
    return out;
}

int64_t Store::rank(const Entry& e) {
    // The hall's order: score, then the earlier verified, the recording and its place.
    return 1 + as_integer(db_->query(
                   "SELECT count(*) FROM entries WHERE score > $1 OR (score = $1 AND "
                   "(verified_at < $2 OR (verified_at = $2 AND (recording_id < $3 OR "
                   "(recording_id = $3 AND place < $4)))))",
                   {Param::of(e.score), Param::of(e.verified_at), Param::of(e.recording_id),
                    Param::of(int64_t(e.place))})[0][0]);
}

int64_t Store::generation() {
    return as_integer(db_->query("SELECT value FROM hall_generation WHERE one = 1")[0][0]);
}

int64_t Store::queued() { return as_integer(db_->query("SELECT count(*) FROM jobs")[0][0]); }

std::optional<Job> Store::claim(const std::string& worker, int64_t now, int64_t lease_seconds) {
    // PostgreSQL: a row another worker is claiming is passed over, not waited for. SQLite
    // has one writer at a time anyway.
    const char* lock = db_->dialect() == Dialect::postgresql ? " FOR UPDATE SKIP LOCKED" : "";
    Job job;
    job.token = new_token();
    Transaction t(*db_);
    auto rows = db_->query(
        std::string("UPDATE jobs SET lease_until = $1, lease_token = $2, worker = $3, "
                    "attempts = attempts + 1 WHERE recording_id = (SELECT recording_id FROM "
                    "jobs WHERE lease_until < $4 ORDER BY lease_until, recording_id LIMIT 1") +
            lock + ") RETURNING recording_id, attempts",
        {Param::of(now + lease_seconds), Param::of(job.token), Param::of(worker),
         Param::of(now)});
    if (rows.empty()) return std::nullopt;
    job.recording_id = as_integer(rows[0][0]);
    job.attempts = int(as_integer(rows[0][1]));
    job.bytes = db_->query("SELECT bytes FROM recordings WHERE id = $1",
                           {Param::of(job.recording_id)})
                    .at(0)[0]
                    .value_or("");
    t.commit();
    return job;
}

bool Store::finish(const Job& job, const Verdict& verdict, int64_t now) {
    Transaction t(*db_);
    auto ended = db_->query(
        "DELETE FROM jobs WHERE recording_id = $1 AND lease_token = $2 RETURNING recording_id",
        {Param::of(job.recording_id), Param::of(job.token)});
    if (ended.empty()) return false; // taken again by another: its verdict will stand
    db_->query("UPDATE recordings SET state = $1, reason = $2, game_version = $3, "
               "decided_at = $4 WHERE id = $5",
               {Param::of(std::string(verdict.verified ? "verified" : "refused")),
                Param::of(verdict.reason), Param::of(verdict.game_version), Param::of(now),
                Param::of(job.recording_id)});
    if (verdict.verified && !verdict.entries.empty()) {
        for (const Entry& e : verdict.entries)
            db_->query("INSERT INTO entries (recording_id, place, name, score, level, date, "
                       "verified_at, game_version) VALUES ($1, $2, $3, $4, $5, $6, $7, $8)",
                       {Param::of(job.recording_id), Param::of(int64_t(e.place)),
                        Param::of(e.name), Param::of(e.score), Param::of(int64_t(e.level)),
                        Param::of(e.date), Param::of(now), Param::of(verdict.game_version)});
        db_->query("UPDATE hall_generation SET value = value + 1 WHERE one = 1");
    }
    // For the tests: the process killed in the middle of writing a verdict.
    static const char* die = std::getenv("SNARLWYRM_HALL_TEST_KILL_IN_FINISH");
    if (die && std::strcmp(die, "1") == 0) ::raise(SIGKILL);
    t.commit();
    return true;
}

} // namespace hall
