// The store on SQLite and on a real PostgreSQL: recordings known by their hash, the
// queue's leases, verdicts written whole and once, the schema's versions, the hall's order.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <set>
#include <thread>

#include "hall/database.h"
#include "hall/store.h"
#include "tests/hall/hall_support.h"

namespace {

using hall::Entry;
using hall::Store;
using hall::Verdict;

// A fresh database of each kind for each test.
class StoreTest : public ::testing::TestWithParam<std::string> {
  protected:
    void SetUp() override {
        std::string why;
        database_ = hallsupport::fresh_database(GetParam(), scratch_, "store", why);
        if (database_.empty()) GTEST_SKIP() << why;
    }
    std::string database_;
    hallsupport::Scratch scratch_;
};

Verdict verified(std::vector<std::pair<std::string, int64_t>> names_and_scores) {
    Verdict v;
    v.verified = true;
    v.game_version = "1.0.0";
    int place = 0;
    for (auto& [name, score] : names_and_scores) {
        Entry e;
        e.place = ++place;
        e.name = name;
        e.score = score;
        e.level = 3;
        e.date = "12-24-26";
        v.entries.push_back(e);
    }
    return v;
}

TEST_P(StoreTest, TheSameBytesAreOneRecording) {
    Store s(database_);
    auto first = s.submit("aa", "snarlwyrm recording 1\nA", 100, 0);
    auto again = s.submit("aa", "snarlwyrm recording 1\nA", 101, 0);
    auto other = s.submit("bb", "snarlwyrm recording 1\nB", 102, 0);
    EXPECT_FALSE(first.known);
    EXPECT_TRUE(again.known);
    EXPECT_EQ(again.id, first.id);
    EXPECT_NE(other.id, first.id);
    EXPECT_EQ(*s.recording_bytes(first.id), "snarlwyrm recording 1\nA");
    EXPECT_EQ(s.queued(), 2);

    // Sent from many clients at once: still one.
    std::set<int64_t> ids;
    std::mutex m;
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] {
            Store mine(database_);
            auto r = mine.submit("cc", std::string(5000, 'c'), 103, 0);
            std::lock_guard lock(m);
            ids.insert(r.id);
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(ids.size(), 1u);
    EXPECT_EQ(s.queued(), 3);
}

TEST_P(StoreTest, AFullQueueTakesNoMore) {
    Store s(database_);
    s.submit("a", "x", 1, 2);
    s.submit("b", "y", 1, 2);
    EXPECT_THROW(s.submit("c", "z", 1, 2), Store::QueueFull);
    EXPECT_TRUE(s.submit("a", "x", 1, 2).known) << "a known recording is answered all the same";
}

TEST_P(StoreTest, ALeaseThatRanOutIsTakenAgainAndEnteredOnce) {
    Store s(database_);
    int64_t id = s.submit("h", "bytes", 1000, 0).id;
    auto a = s.claim("a", 1000, 60);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->recording_id, id);
    EXPECT_EQ(a->bytes, "bytes");
    EXPECT_FALSE(s.claim("b", 1059, 60)) << "leased still";
    auto b = s.claim("b", 1061, 60); // a's worker died
    ASSERT_TRUE(b);
    EXPECT_EQ(b->attempts, 2);
    EXPECT_FALSE(s.finish(*a, verified({{"AAA", 900}}), 1065)) << "a's claim is no longer";
    EXPECT_TRUE(s.finish(*b, verified({{"BBB", 500}}), 1070));
    EXPECT_FALSE(s.finish(*a, verified({{"AAA", 900}}), 1080));
    auto info = s.recording(id);
    EXPECT_EQ(info->state, hall::State::verified);
    ASSERT_EQ(info->entries.size(), 1u);
    EXPECT_EQ(info->entries[0].name, "BBB");
    EXPECT_EQ(s.queued(), 0);
    EXPECT_FALSE(s.claim("c", 5000, 60));
}

TEST_P(StoreTest, WorkersAtOnceNeverShareAJob) {
    {
        Store s(database_);
        for (int i = 0; i < 60; ++i)
            s.submit("job" + std::to_string(i), "r", 1, 0);
    }
    std::atomic<int> finished{0};
    std::mutex m;
    std::multiset<int64_t> taken;
    std::vector<std::thread> threads;
    for (int w = 0; w < 6; ++w)
        threads.emplace_back([&, w] {
            Store mine(database_);
            while (auto job = mine.claim("w" + std::to_string(w), 10, 600)) {
                {
                    std::lock_guard lock(m);
                    taken.insert(job->recording_id);
                }
                if (mine.finish(*job, verified({{"W", w}}), 11)) ++finished;
            }
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(finished, 60);
    EXPECT_EQ(taken.size(), 60u);
    EXPECT_EQ(std::set<int64_t>(taken.begin(), taken.end()).size(), 60u);
}

TEST_P(StoreTest, TheHallIsBestFirstPagedAndSince) {
    Store s(database_);
    int64_t before = s.generation();
    // 45 entries from 15 recordings, decided at times 100, 101, ...
    for (int r = 0; r < 15; ++r) {
        int64_t id = s.submit("r" + std::to_string(r), "r", 1, 0).id;
        (void)id;
        auto job = s.claim("w", 2, 60);
        ASSERT_TRUE(job);
        s.finish(*job, verified({{"A", r * 10 + 3}, {"B", r * 10 + 2}, {"C", r * 10 + 1}}),
                 100 + r);
    }
    EXPECT_NE(s.generation(), before);
    auto page1 = s.hall(1, 20, 0);
    EXPECT_EQ(page1.total, 45);
    ASSERT_EQ(page1.entries.size(), 20u);
    EXPECT_EQ(page1.entries[0].score, 143);
    for (size_t i = 1; i < page1.entries.size(); ++i)
        EXPECT_GT(page1.entries[i - 1].score, page1.entries[i].score);
    auto page3 = s.hall(3, 20, 0);
    ASSERT_EQ(page3.entries.size(), 5u);
    EXPECT_EQ(page3.entries.back().score, 1);
    auto late = s.hall(1, 20, 112); // the last three recordings
    EXPECT_EQ(late.total, 9);
    EXPECT_EQ(late.entries.back().score, 121);
}

TEST_P(StoreTest, TheSchemaIsMigratedOnceAndANewerOneRefused) {
    { Store s(database_); EXPECT_EQ(s.schema_version(), hall::newest_schema_version()); }
    { Store again(database_); EXPECT_EQ(again.schema_version(), hall::newest_schema_version()); }
    auto c = hall::connect(database_);
    c->query("UPDATE schema_version SET version = $1",
             {hall::Param::of(int64_t(hall::newest_schema_version() + 1))});
    try {
        Store newer(database_);
        FAIL() << "a newer schema was taken";
    } catch (const hall::DatabaseError& e) {
        EXPECT_NE(std::string(e.what()).find("newer than this server"), std::string::npos)
            << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(Databases, StoreTest, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& p) { return p.param; });

TEST(SqliteStore, IsOneFileInWalWithForeignKeys) {
    hallsupport::Scratch scratch;
    std::string db = scratch.path() + "/hall.db";
    Store s(db);
    auto c = hall::connect(db);
    EXPECT_EQ(c->query("PRAGMA journal_mode")[0][0], "wal");
    EXPECT_EQ(c->query("PRAGMA foreign_keys")[0][0], "1");
    EXPECT_THROW(c->query("INSERT INTO jobs (recording_id, queued_at) VALUES (999, 1)"),
                 hall::DatabaseError);
}

} // namespace
