// The hall's store: recordings kept whole and known by their hash, the queue of jobs that
// verify them, and the entries of those verified. The same queries on SQLite and on
// PostgreSQL; one Store per thread (each holds its own connection).
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "hall/database.h"

namespace hall {

struct Entry {
    int64_t recording_id = 0;
    int place = 0; // the place in the game's own table
    std::string name;
    int64_t score = 0;
    int level = 0;
    std::string date; // the date the game gave the entry
    int64_t verified_at = 0;
    std::string game_version;
};

enum class State { queued, verified, refused };
const char* state_name(State s);

struct RecordingInfo {
    int64_t id = 0;
    State state = State::queued;
    std::string reason;
    std::string game_version;
    int64_t received_at = 0;
    std::optional<int64_t> decided_at;
    int64_t size = 0;
    int attempts = 0;
    std::vector<Entry> entries;
};

struct Submitted {
    int64_t id = 0;
    bool known = false; // the same bytes were sent before
};

// A job claimed by a worker, until its lease runs out.
struct Job {
    int64_t recording_id = 0;
    std::string token; // this claim's, to finish it with
    int attempts = 0;  // counting this one
    std::string bytes;
};

struct Verdict {
    bool verified = false;
    std::string reason; // why it was refused
    std::string game_version;
    std::vector<Entry> entries; // their place, name, score, level and date
};

struct HallPage {
    int64_t total = 0;
    std::vector<Entry> entries;
};

class Store {
  public:
    // Opens the database and brings its schema to this server's version (refusing one
    // newer than it knows).
    explicit Store(const std::string& database);
    Dialect dialect() const { return db_->dialect(); }

    // A new recording and its job in one transaction, or the id of the same bytes sent
    // before. Refuses with QueueFull when `max_queued` jobs are waiting.
    Submitted submit(const std::string& hash, const std::string& bytes, int64_t now,
                     int64_t max_queued);
    std::optional<RecordingInfo> recording(int64_t id);
    std::optional<std::string> recording_bytes(int64_t id);

    // The entries best first: page 1 is the first `per_page`. `since`: only those verified
    // at or after it.
    HallPage hall(int64_t page, int64_t per_page, int64_t since);
    // An entry's rank in the hall (1 the best).
    int64_t rank(const Entry& e);
    // A number that changes whenever the entries do.
    int64_t generation();

    // Claims the oldest job that is waiting or whose lease has run out.
    std::optional<Job> claim(const std::string& worker, int64_t now, int64_t lease_seconds);
    // Writes the verdict and its entries and ends the job, in one transaction; false when
    // the claim is no longer this one (its lease ran out and another worker took it).
    bool finish(const Job& job, const Verdict& verdict, int64_t now);

    int schema_version();
    int64_t queued();

    struct QueueFull {};

  private:
    void migrate();
    std::unique_ptr<Connection> db_;
};

// The schema's newest version, which this server writes.
int newest_schema_version();

} // namespace hall
