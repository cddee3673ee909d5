// Workers: each claims one job at a time from the store, verifies its recording, and
// writes the verdict. In the server's process, or alone (snarlwyrm-hall --worker).
#pragma once
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "hall/store.h"

namespace hall {

using VerifyFunction = std::function<Verdict(const std::string& recording)>;

struct WorkerOptions {
    int count = 1;
    int64_t lease_seconds = 300; // longer than any one verification may take
    int attempts = 3;            // a recording whose worker dies this often is refused
    double idle_seconds = 0.5;   // between looks at an empty queue
};

class Workers {
  public:
    Workers(std::string database, std::string name, VerifyFunction verify, WorkerOptions o);
    ~Workers();
    void start();
    void stop();
    void wake();
    // Jobs decided by this process's workers.
    int64_t decided() const { return decided_; }

  private:
    void loop(int index);
    std::string database_, name_;
    VerifyFunction verify_;
    WorkerOptions options_;
    std::vector<std::thread> threads_;
    std::atomic<bool> stopping_{false};
    std::atomic<int64_t> decided_{0};
    std::mutex mutex_;
    std::condition_variable wake_;
    int64_t wakes_ = 0;
};

// How one job ends: the verdict, or a refusal after too many tries.
Verdict decide(const Job& job, const VerifyFunction& verify, int attempts);

} // namespace hall
