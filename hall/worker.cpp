#include "hall/worker.h"

#include <chrono>
#include <cstdio>

#include "hall/server.h"

namespace hall {

Verdict decide(const Job& job, const VerifyFunction& verify, int attempts) {
    if (job.attempts > attempts) {
        Verdict v;
        v.reason = "the verifier stopped without a verdict " + std::to_string(attempts) +
                   " times on this recording";
        return v;
    }
    return verify(job.bytes);
}

Workers::Workers(std::string database, std::string name, VerifyFunction verify, WorkerOptions o)
    : database_(std::move(database)), name_(std::move(name)), verify_(std::move(verify)),
      options_(o) {}

Workers::~Workers() { stop(); }

void Workers::start() {
    for (int i = 0; i < options_.count; ++i)
        threads_.emplace_back([this, i] { loop(i); });
}

void Workers::stop() {
    stopping_ = true;
    wake();
    for (auto& t : threads_)
        t.join();
    threads_.clear();
}

void Workers::wake() {
    {
        std::lock_guard lock(mutex_);
        ++wakes_;
    }
    wake_.notify_all();
}

void Workers::loop(int index) {
    std::string me = name_ + "/" + std::to_string(index);
    std::unique_ptr<Store> store;
    while (!stopping_) {
        int64_t seen;
        {
            std::lock_guard lock(mutex_);
            seen = wakes_;
        }
        bool worked = false;
        try {
            if (!store) store = std::make_unique<Store>(database_);
            if (auto job = store->claim(me, now_seconds(), options_.lease_seconds)) {
                Verdict v = decide(*job, verify_, options_.attempts);
                if (store->finish(*job, v, now_seconds())) ++decided_;
                worked = true;
            }
        } catch (const DatabaseError& e) {
            std::fprintf(stderr, "snarlwyrm-hall: worker %s: %s\n", me.c_str(), e.what());
            store.reset(); // a new connection at the next look
        } catch (const std::exception& e) {
            // The verifier could not run (no scratch folder, no process): not the
            // recording's fault. Its job waits for its lease to run out, and is tried again.
            std::fprintf(stderr, "snarlwyrm-hall: worker %s: %s\n", me.c_str(), e.what());
        }
        if (worked) continue;
        std::unique_lock lock(mutex_);
        wake_.wait_for(lock, std::chrono::duration<double>(options_.idle_seconds),
                       [&] { return stopping_ || wakes_ != seen; });
    }
}

} // namespace hall
