// snarlwyrm-hall's HTTP side: the page's files and the JSON API, each request held to the
// limits below. Requests run on a pool of threads, each with a store of its own.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "hall/limits.h"
#include "hall/store.h"

namespace httplib {
class Server;
}

namespace hall {

struct Limits {
    size_t body_bytes = 4 << 20;      // a recording as sent (gzip or not)
    size_t recording_bytes = 16 << 20; // once inflated
    int read_seconds = 10;            // a pause in what a client sends
    int write_seconds = 10;           // a pause in what a client takes
    int body_seconds = 30;            // the whole of a recording's body
    int header_seconds = 10;          // the whole of a request's line and headers
    double posts_burst = 10, posts_per_second = 10.0 / 60;
    double gets_burst = 200, gets_per_second = 100;
    int64_t max_queued = 1000; // recordings waiting to be verified
    int threads = 16;
};

// A pool of stores for the request threads.
class StorePool {
  public:
    explicit StorePool(std::string database) : database_(std::move(database)) {}
    class Lease {
      public:
        Lease(StorePool& p, std::unique_ptr<Store> s) : pool_(p), store_(std::move(s)) {}
        ~Lease() { pool_.put_back(std::move(store_)); }
        Store* operator->() { return store_.get(); }
        Store& operator*() { return *store_; }

      private:
        StorePool& pool_;
        std::unique_ptr<Store> store_;
    };
    Lease take();
    const std::string& database() const { return database_; }

  private:
    void put_back(std::unique_ptr<Store> s);
    std::string database_;
    std::mutex mutex_;
    std::vector<std::unique_ptr<Store>> free_;
};

class HallServer {
  public:
    HallServer(std::string database, std::string web_dir, Limits limits);
    ~HallServer();
    // Binds to `host`:`port` (0: any free port); the port bound, or -1.
    int bind(const std::string& host, int port);
    // Serves until stop().
    void run();
    void stop();
    // Called whenever a new recording is queued (to wake the workers in this process); set it
    // before run(), as the request threads call it.
    void on_queued(std::function<void()> f) { on_queued_ = std::move(f); }

  private:
    void routes();
    std::string hall_json(int64_t page, int64_t since);
    StorePool stores_;
    std::string web_dir_;
    Limits limits_;
    TokenBuckets posts_, gets_;
    std::unique_ptr<httplib::Server> http_;
    std::function<void()> on_queued_;
    // The first pages of the hall as last answered, until the entries change.
    std::mutex cache_mutex_;
    int64_t cache_generation_ = -1;
    std::vector<std::string> cache_;
};

// What "verified" means, said with every answer that lists entries.
extern const char* const verified_means;

std::string iso_time(int64_t unix_seconds);
// Seconds since 1970 in UTC from "YYYY-MM-DDTHH:MM:SSZ" or a plain number; false if neither.
bool parse_time(const std::string& text, int64_t& unix_seconds);
std::string sha256_hex(const std::string& bytes);
int64_t now_seconds();

} // namespace hall
