// What the hall's threads share, under the thread sanitizer: the request threads' stores
// and their cache of the hall's first pages, the addresses' token buckets, and the workers
// in one process claiming and finishing jobs while the hall is read.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "hall/limits.h"
#include "hall/server.h"
#include "hall/store.h"
#include "hall/worker.h"
#include "tests/hall/hall_support.h"

namespace {

using namespace hallsupport;

TEST(HallThreads, TokenBucketsTakenFromManyThreads) {
    hall::TokenBuckets buckets(100, 1);
    std::atomic<int> taken{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 500; ++i) {
                double retry;
                if (buckets.take("10.0.0." + std::to_string((t + i) % 4), retry)) ++taken;
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_GE(taken, 400); // four addresses of 100 each, and what came back meanwhile
    EXPECT_LT(taken, 4000);
}

TEST(HallThreads, WorkersDecideWhileTheHallIsRead) {
    Scratch scratch;
    std::string db = scratch.path() + "/hall.db";
    hall::Limits limits;
    limits.gets_burst = limits.gets_per_second = 1e9;
    limits.posts_burst = limits.posts_per_second = 1e9;
    hall::HallServer server(db, "", limits);
    int port = server.bind("127.0.0.1", 0);
    int made = 0;
    hall::WorkerOptions options;
    options.count = 3;
    options.idle_seconds = 0.01;
    hall::Workers workers(db, "tsan",
                          [&](const std::string& bytes) {
                              hall::Verdict v;
                              v.verified = true;
                              v.game_version = "1.0.0";
                              v.entries.push_back({0, 1, "TSN", int64_t(bytes.size()), 1,
                                                   "01/01/27", 0, ""});
                              return v;
                          },
                          options);
    server.on_queued([&] { workers.wake(); }); // before it serves: request threads call it
    std::thread serving([&] { server.run(); });
    workers.start();
    // Senders, each reading the hall after each recording, and readers of its first pages
    // all the while: the pages kept in memory are filled and dropped as the entries change.
    std::atomic<int> sending{4};
    std::vector<std::thread> clients;
    for (int c = 0; c < 4; ++c)
        clients.emplace_back([&, c] {
            for (int i = 0; i < 10; ++i) {
                post(port, "/api/recordings",
                     "snarlwyrm recording 1\n" + std::string(size_t(c * 100 + i + 1), '#'));
                get(port, "/api/hall");
            }
            --sending;
        });
    for (int r = 0; r < 4; ++r)
        clients.emplace_back([&, r] {
            for (int i = 0; sending > 0 || (workers.decided() < 40 && i < 2000); ++i)
                get(port, "/api/hall?page=" + std::to_string(1 + (r + i) % 2));
        });
    for (auto& c : clients)
        c.join();
    for (int i = 0; i < 500 && workers.decided() < 40; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    workers.stop();
    made = int(workers.decided());
    EXPECT_EQ(made, 40);
    EXPECT_NE(get(port, "/api/hall").body.find("\"total\":40"), std::string::npos);
    server.stop();
    serving.join();
}

} // namespace
