// The hall's API over real HTTP, against the real server process on SQLite and on a
// real PostgreSQL: recordings sent and read back, the hall paged, and what a hostile
// client is refused.
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <signal.h>
#include <unistd.h>
#include <zlib.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <nlohmann/json.hpp>
#include <thread>

#include "hall/store.h"
#include "tests/hall/hall_support.h"

namespace {

using nlohmann::json;
using namespace hallsupport;

std::string gzip(const std::string& in) {
    z_stream z{};
    deflateInit2(&z, 9, Z_DEFLATED, 16 + MAX_WBITS, 9, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, uLong(in.size())) + 64, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = uInt(in.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

// A raw connection that sends what a slow or silent client would.
int connect_to(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return -1;
    return fd;
}

std::string read_all(int fd) {
    std::string out;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0)
        out.append(buffer, size_t(n));
    return out;
}

class Api : public ::testing::TestWithParam<std::string> {
  protected:
    void SetUp() override {
        std::string why;
        database_ = fresh_database(GetParam(), scratch_, "api", why);
        if (database_.empty()) GTEST_SKIP() << why;
    }
    // A server with no workers: what is sent stays queued.
    std::unique_ptr<HallProcess> start(std::vector<std::string> more = {}) {
        std::vector<std::string> args = {"--database", database_, "--workers", "0"};
        args.insert(args.end(), more.begin(), more.end());
        return std::make_unique<HallProcess>(args);
    }
    std::string database_;
    Scratch scratch_;
};

TEST_P(Api, ARecordingIsKeptWholeAndKnownByItsBytes) {
    auto hall = start();
    std::string rec = golden("name-entry");
    Response sent = post(hall->port(), "/api/recordings", rec);
    ASSERT_EQ(sent.status, 201) << sent.body;
    json j = json::parse(sent.body);
    int64_t id = j["id"];
    EXPECT_EQ(j["state"], "queued");
    EXPECT_EQ(sent.headers["Location"], "/api/recordings/" + std::to_string(id));

    Response state = get(hall->port(), "/api/recordings/" + std::to_string(id));
    EXPECT_EQ(state.status, 200);
    EXPECT_EQ(json::parse(state.body)["state"], "queued");
    Response bytes = get(hall->port(), "/api/recordings/" + std::to_string(id) + ".rec");
    EXPECT_EQ(bytes.status, 200);
    EXPECT_EQ(bytes.body, rec);

    // The same session again, as it is, gzipped, and gzipped by the transfer: one recording.
    for (auto [body, headers] : std::vector<std::pair<std::string, std::map<std::string, std::string>>>{
             {rec, {}}, {gzip(rec), {}}, {gzip(rec), {{"Content-Encoding", "gzip"}}}}) {
        Response again = post(hall->port(), "/api/recordings", body, headers);
        EXPECT_EQ(again.status, 200) << again.body;
        EXPECT_EQ(json::parse(again.body)["id"], id);
        EXPECT_EQ(json::parse(again.body)["known"], true);
    }
    EXPECT_EQ(get(hall->port(), "/api/recordings/999999").status, 404);
    EXPECT_EQ(get(hall->port(), "/api/recordings/999999.rec").status, 404);
}

TEST_P(Api, WhatIsNoRecordingOrTooLargeOrFromAnotherSiteIsRefused) {
    auto hall = start();
    std::string rec = golden("title-options");
    std::string bomb = gzip("snarlwyrm recording 1\n" + std::string(40 << 20, '#'));
    ASSERT_LT(bomb.size(), 100000u);
    struct Case {
        const char* what;
        std::string body;
        std::map<std::string, std::string> headers;
        int status;
        const char* says;
    } cases[] = {
        {"not a recording", "GET / HTTP/1.0\r\n", {}, 400, "not a recording"},
        {"a gzip bomb", bomb, {}, 413, "larger than the hall takes"},
        {"a gzip bomb by transfer", bomb, {{"Content-Encoding", "gzip"}}, 413,
         "larger than the hall takes"},
        {"damaged gzip", gzip(rec).substr(0, 300), {}, 400, "damaged"},
        {"another site's page", rec, {{"Origin", "http://elsewhere.example"}}, 403,
         "only the hall's own page"},
        {"another site, says the browser", rec, {{"Sec-Fetch-Site", "cross-site"}}, 403,
         "only the hall's own page"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Response r = post(hall->port(), "/api/recordings", c.body, c.headers);
        EXPECT_EQ(r.status, c.status) << r.body;
        if (r.status == c.status) {
            EXPECT_NE(json::parse(r.body)["reason"].get<std::string>().find(c.says),
                      std::string::npos)
                << r.body;
        }
    }
    // Too large as sent: refused from its headers, before any of it is read.
    int big = connect_to(hall->port());
    std::string head = "POST /api/recordings HTTP/1.1\r\nHost: x\r\nContent-Length: " +
                       std::to_string(5 << 20) + "\r\n\r\nsnarlwyrm recording 1\n";
    ASSERT_EQ(::write(big, head.data(), head.size()), ssize_t(head.size()));
    std::string answer = read_all(big);
    ::close(big);
    EXPECT_EQ(answer.rfind("HTTP/1.1 413", 0), 0u) << answer;
    EXPECT_NE(answer.find("larger than the hall takes"), std::string::npos) << answer;

    Response same_site = post(hall->port(), "/api/recordings", rec,
                              {{"Origin", "http://127.0.0.1:" + std::to_string(hall->port())},
                               {"Sec-Fetch-Site", "same-origin"}});
    EXPECT_EQ(same_site.status, 201) << same_site.body;
    Response hall_page = get(hall->port(), "/api/hall");
    EXPECT_EQ(json::parse(hall_page.body)["total"], 0) << "nothing refused was kept";
}

TEST_P(Api, TheHallIsServedBestFirstInPages) {
    {
        hall::Store s(database_);
        for (int r = 0; r < 5; ++r) {
            s.submit("r" + std::to_string(r), "snarlwyrm recording 1\n", 1, 0);
            auto job = s.claim("w", 2, 60);
            hall::Verdict v;
            v.verified = true;
            v.game_version = "1.0.0";
            for (int k = 0; k < 5; ++k)
                v.entries.push_back({0, k + 1, "<b>" + std::to_string(r), 1000 * r + 10 - k, 2,
                                     "12-24-26", 0, ""});
            s.finish(*job, v, 1000 + r);
        }
    }
    auto hall = start();
    json first = json::parse(get(hall->port(), "/api/hall").body);
    EXPECT_EQ(first["total"], 25);
    EXPECT_EQ(first["pages"], 2);
    ASSERT_EQ(first["entries"].size(), 20u);
    json best = first["entries"][0];
    EXPECT_EQ(best["score"], 4010);
    EXPECT_EQ(best["rank"], 1);
    EXPECT_EQ(best["name"], "<b>4") << "names are data, sent as they are";
    EXPECT_EQ(best["place"], 1);
    EXPECT_EQ(best["level"], 2);
    EXPECT_EQ(best["date"], "12-24-26");
    EXPECT_EQ(best["game_version"], "1.0.0");
    EXPECT_EQ(best["verified_at"], "1970-01-01T00:16:44Z");
    EXPECT_TRUE(best["recording"].is_number());
    EXPECT_NE(first["verified_means"].get<std::string>().find("cannot tell a person from a program"),
              std::string::npos);
    json second = json::parse(get(hall->port(), "/api/hall?page=2").body);
    ASSERT_EQ(second["entries"].size(), 5u);
    EXPECT_EQ(second["entries"][4]["score"], 6);
    EXPECT_EQ(second["entries"][0]["rank"], 21);
    json since = json::parse(get(hall->port(), "/api/hall?since=1970-01-01T00:16:43Z").body);
    EXPECT_EQ(since["total"], 10);
    EXPECT_EQ(json::parse(get(hall->port(), "/api/hall?since=1004").body)["total"], 5);
    for (const char* bad : {"/api/hall?page=0", "/api/hall?page=x", "/api/hall?since=yesterday"})
        EXPECT_EQ(get(hall->port(), bad).status, 400) << bad;
}

TEST_P(Api, ASentSessionIsVerifiedAndListed) {
    auto hall = std::make_unique<HallProcess>(
        std::vector<std::string>{"--database", database_, "--workers", "2"});
    Response sent = post(hall->port(), "/api/recordings", golden_of_this_build("name-entry"));
    ASSERT_EQ(sent.status, 201) << sent.body;
    Response refused = post(hall->port(), "/api/recordings", golden("name-entry"));
    ASSERT_EQ(refused.status, 201) << refused.body;
    json v = json::parse(wait_for_verdict(hall->port(), json::parse(sent.body)["id"]));
    ASSERT_EQ(v["state"], "verified") << v.dump();
    ASSERT_EQ(v["entries"].size(), 1u);
    EXPECT_EQ(v["entries"][0]["name"], "GLD");
    EXPECT_EQ(v["entries"][0]["score"], 3072);
    EXPECT_EQ(v["entries"][0]["place"], 1);
    EXPECT_EQ(v["entries"][0]["hall_rank"], 1);
    json r = json::parse(wait_for_verdict(hall->port(), json::parse(refused.body)["id"]));
    EXPECT_EQ(r["state"], "refused");
    EXPECT_NE(r["reason"].get<std::string>().find("not the game's own"), std::string::npos);
    json listed = json::parse(get(hall->port(), "/api/hall").body);
    ASSERT_EQ(listed["total"], 1) << "only the verified entry is listed";
    EXPECT_EQ(listed["entries"][0]["name"], "GLD");
    EXPECT_EQ(listed["entries"][0]["recording"], json::parse(sent.body)["id"]);
}

// A worker killed while it writes a verdict leaves nothing of it: the job is taken again
// and the entry made once.
TEST_P(Api, AWorkerKilledInAWriteLeavesNoHalfEntry) {
    auto hall = start();
    Response sent = post(hall->port(), "/api/recordings", golden_of_this_build("name-entry"));
    int64_t id = json::parse(sent.body)["id"];
    {
        HallProcess dying({"--database", database_, "--lease-seconds", "1"}, true,
                          {{"SNARLWYRM_HALL_TEST_KILL_IN_FINISH", "1"}});
        EXPECT_EQ(dying.wait(), 128 + SIGKILL) << dying.err();
    }
    json half = json::parse(get(hall->port(), "/api/recordings/" + std::to_string(id)).body);
    EXPECT_EQ(half["state"], "queued") << half.dump();
    EXPECT_EQ(json::parse(get(hall->port(), "/api/hall").body)["total"], 0);
    HallProcess worker({"--database", database_}, true);
    json v = json::parse(wait_for_verdict(hall->port(), id));
    EXPECT_EQ(v["state"], "verified") << v.dump();
    EXPECT_EQ(json::parse(get(hall->port(), "/api/hall").body)["total"], 1);
}

INSTANTIATE_TEST_SUITE_P(Databases, Api, ::testing::Values("sqlite", "postgresql"),
                         [](const auto& p) { return p.param; });

TEST(ApiLimits, EachAddressHasItsAllowanceOfSends) {
    Scratch scratch;
    HallProcess hall({"--database", scratch.path() + "/hall.db", "--workers", "0", "--posts",
                      "3/1"});
    for (int i = 0; i < 3; ++i)
        EXPECT_NE(post(hall.port(), "/api/recordings", "x" + std::to_string(i)).status, 429);
    Response over = post(hall.port(), "/api/recordings", golden("name-entry"));
    EXPECT_EQ(over.status, 429);
    EXPECT_GE(std::stoi(over.headers["Retry-After"]), 1);
    EXPECT_EQ(get(hall.port(), "/api/hall").status, 200) << "reading has an allowance of its own";
}

TEST(ApiLimits, SlowAndSilentClientsAreLetGo) {
    Scratch scratch;
    HallProcess hall({"--database", scratch.path() + "/hall.db", "--workers", "0",
                      "--read-timeout", "1", "--body-seconds", "2", "--header-seconds", "1"});
    // (The headers' bound ends with them: the body below takes longer, to its own limit.)
    // Silent after its headers: answered at the read timeout, and the connection let go.
    int silent = connect_to(hall.port());
    std::string head = "POST /api/recordings HTTP/1.1\r\nHost: x\r\nContent-Length: 1000\r\n\r\n";
    ASSERT_EQ(::write(silent, head.data(), head.size()), ssize_t(head.size()));
    auto start = std::chrono::steady_clock::now();
    read_all(silent);
    ::close(silent);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));

    // A body dribbled a byte at a time, never pausing for a whole read timeout: refused once
    // the whole body has taken longer than its limit.
    int slow = connect_to(hall.port());
    ASSERT_EQ(::write(slow, head.data(), head.size()), ssize_t(head.size()));
    std::string answer;
    std::atomic<bool> answered{false};
    std::thread reader([&] { // the answer, to the end of the connection
        char buffer[4096];
        ssize_t n;
        while ((n = ::read(slow, buffer, sizeof buffer)) > 0) {
            answer.append(buffer, size_t(n));
            answered = true;
        }
        answered = true;
    });
    std::string body = "snarlwyrm recording 1\n" + std::string(978, '#');
    start = std::chrono::steady_clock::now();
    for (size_t i = 0; i < body.size() && !answered; ++i) {
        if (::send(slow, &body[i], 1, MSG_NOSIGNAL) != 1) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    EXPECT_TRUE(answered) << "the body was taken to its end";
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30));
    ::shutdown(slow, SHUT_WR);
    reader.join();
    ::close(slow);
    EXPECT_NE(answer.find("took too long"), std::string::npos) << answer;
}

// Headers sent a byte at a time, never pausing for a whole read timeout: the connection is
// cut at the headers' bound, and other clients are served all the while.
TEST(ApiLimits, HeadersDribbledAreCutOffAtTheirBound) {
    Scratch scratch;
    HallProcess hall({"--database", scratch.path() + "/hall.db", "--workers", "0",
                      "--read-timeout", "30", "--header-seconds", "2"});
    int slow = connect_to(hall.port());
    std::atomic<bool> ended{false};
    std::thread reader([&] { // to the end of the connection
        read_all(slow);
        ended = true;
    });
    std::string head = "GET /api/hall HTTP/1.1\r\nHost: x\r\nX-Slow: " + std::string(4000, 'a');
    auto start = std::chrono::steady_clock::now();
    size_t sent = 0;
    int served = 0;
    for (; sent < head.size() && !ended &&
           std::chrono::steady_clock::now() - start < std::chrono::seconds(20);
         ++sent) {
        if (::send(slow, &head[sent], 1, MSG_NOSIGNAL) != 1) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (sent % 5 == 0 && get(hall.port(), "/api/hall").status == 200) ++served;
    }
    auto took = std::chrono::steady_clock::now() - start;
    bool cut = ended;
    ::shutdown(slow, SHUT_RDWR);
    reader.join();
    ::close(slow);
    EXPECT_TRUE(cut) << "the slow client was never cut off";
    EXPECT_GE(took, std::chrono::seconds(2)) << "cut off before its bound";
    EXPECT_LT(took, std::chrono::seconds(15)) << "let go by the read timeout, not the bound";
    EXPECT_GE(served, 3) << "others waited for the slow client";
}

} // namespace
