// The hall's speed: minutes of play verified per CPU-second, through the sandbox and by
// the runner alone; and the read path (GET /api/hall) in requests a second with its
// latencies, beside the same library serving the same JSON as a static file.
//
// usage: hall_bench verify [ROUNDS]
//        hall_bench read [SECONDS] [CLIENTS]
#include <httplib.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <thread>
#include <vector>

#include "hall/server.h"
#include "hall/store.h"
#include "hall/verify.h"
#include "tests/hall/hall_support.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double cpu_seconds(int who) {
    rusage u{};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}
double all_cpu() { return cpu_seconds(RUSAGE_SELF) + cpu_seconds(RUSAGE_CHILDREN); }

// The runner alone on a recording, in a folder of its own: no sandbox.
void bare_replay(const std::string& recording, const std::string& folder) {
    hallsupport::write_file(folder + "/game.rec", recording);
    std::string runner = hallsupport::runner_exe();
    char* argv[] = {runner.data(), const_cast<char*>("--replay"), const_cast<char*>("game.rec"),
                    const_cast<char*>("--summary"), const_cast<char*>("summary.json"),
                    const_cast<char*>("--overwrite"), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    posix_spawn(&pid, runner.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    int status;
    waitpid(pid, &status, 0);
}

int verify(int rounds) {
    std::vector<std::string> sessions;
    double minutes_each_round = 0;
    for (const char* name : {"title-options", "name-entry", "insect-wave"}) {
        sessions.push_back(hallsupport::golden_of_this_build(name));
        minutes_each_round += hall::recorded_seconds_at_most(sessions.back()) / 60;
    }
    hall::VerifierOptions o;
    o.runner = hallsupport::runner_exe();
    hall::Verifier verifier(o);
    hallsupport::Scratch scratch;
    double before = all_cpu();
    auto wall = Clock::now();
    for (int r = 0; r < rounds; ++r)
        for (const std::string& s : sessions)
            if (!verifier.verify(s).verified) {
                std::fprintf(stderr, "hall_bench: a golden session was refused\n");
                return 1;
            }
    double sandboxed = all_cpu() - before;
    double sandboxed_wall = std::chrono::duration<double>(Clock::now() - wall).count();
    before = all_cpu();
    for (int r = 0; r < rounds; ++r)
        for (const std::string& s : sessions)
            bare_replay(s, scratch.path());
    double bare = all_cpu() - before;
    double minutes = minutes_each_round * rounds;
    std::printf("verified %d times the three golden sessions (%.1f minutes of play a round)\n",
                rounds, minutes_each_round);
    std::printf("  in the sandbox:   %8.1f minutes of play per CPU-second (%.2f CPU-s, %.2f s)\n",
                minutes / sandboxed, sandboxed, sandboxed_wall);
    std::printf("  the runner alone: %8.1f minutes of play per CPU-second (%.2f CPU-s)\n",
                minutes / bare, bare);
    std::printf("  the sandbox's cost: %.1f ms of CPU a recording\n",
                (sandboxed - bare) * 1000 / (rounds * 3.0));
    return 0;
}

struct Load {
    double per_second = 0, p50_ms = 0, p99_ms = 0;
    long errors = 0;
};

Load load(int port, const std::string& path, double seconds, int clients) {
    std::vector<std::vector<double>> latencies(static_cast<size_t>(clients));
    std::atomic<long> errors{0};
    auto until = Clock::now() + std::chrono::duration<double>(seconds);
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c)
        threads.emplace_back([&, c] {
            httplib::Client client("127.0.0.1", port);
            client.set_keep_alive(true);
            while (Clock::now() < until) {
                auto t = Clock::now();
                auto r = client.Get(path);
                if (!r || r->status != 200) ++errors;
                latencies[size_t(c)].push_back(
                    std::chrono::duration<double, std::milli>(Clock::now() - t).count());
            }
        });
    for (auto& t : threads)
        t.join();
    std::vector<double> all;
    for (auto& l : latencies)
        all.insert(all.end(), l.begin(), l.end());
    std::sort(all.begin(), all.end());
    Load out;
    out.errors = errors;
    if (all.empty()) return out;
    out.per_second = double(all.size()) / seconds;
    out.p50_ms = all[all.size() / 2];
    out.p99_ms = all[all.size() * 99 / 100];
    return out;
}

int read(double seconds, int clients) {
    hallsupport::Scratch scratch;
    std::string db = scratch.path() + "/hall.db";
    {
        hall::Store s(db);
        for (int r = 0; r < 50; ++r) {
            s.submit("r" + std::to_string(r), "snarlwyrm recording 1\n", 1, 0);
            auto job = s.claim("w", 2, 60);
            hall::Verdict v;
            v.verified = true;
            v.game_version = "1.0.0";
            for (int k = 0; k < 2; ++k)
                v.entries.push_back({0, k + 1, "ABC", 1000 * r + 10 - k, 3, "12/24/26", 0, ""});
            s.finish(*job, v, 1000 + r);
        }
    }
    hall::Limits limits;
    limits.gets_burst = 1e12;
    limits.gets_per_second = 1e12;
    limits.threads = clients;
    hall::HallServer server(db, "", limits);
    int hall_port = server.bind("127.0.0.1", 0);
    std::thread serving([&] { server.run(); });
    std::string json = hallsupport::get(hall_port, "/api/hall").body;
    fs::create_directories(scratch.path() + "/static");
    hallsupport::write_file(scratch.path() + "/static/hall.json", json);
    httplib::Server plain;
    plain.set_tcp_nodelay(true);
    plain.new_task_queue = [clients] { return new httplib::ThreadPool(size_t(clients)); };
    plain.set_mount_point("/", scratch.path() + "/static");
    int static_port = plain.bind_to_any_port("127.0.0.1");
    std::thread serving_plain([&] { plain.listen_after_bind(); });
    std::printf("the hall's first page (%zu bytes of JSON, 20 of 100 entries), %d clients with "
                "kept-alive connections, %.0f s each\n",
                json.size(), clients, seconds);
    Load a = load(hall_port, "/api/hall", seconds, clients);
    Load b = load(static_port, "/hall.json", seconds, clients);
    std::printf("  GET /api/hall:           %9.0f requests/s, p50 %.3f ms, p99 %.3f ms, %ld errors\n",
                a.per_second, a.p50_ms, a.p99_ms, a.errors);
    std::printf("  the same JSON as a file: %9.0f requests/s, p50 %.3f ms, p99 %.3f ms, %ld errors\n",
                b.per_second, b.p50_ms, b.p99_ms, b.errors);
    server.stop();
    plain.stop();
    serving.join();
    serving_plain.join();
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    std::string what = argc > 1 ? argv[1] : "";
    if (what == "verify") return verify(argc > 2 ? std::atoi(argv[2]) : 20);
    if (what == "read")
        return read(argc > 2 ? std::atof(argv[2]) : 5, argc > 3 ? std::atoi(argv[3]) : 8);
    std::fprintf(stderr, "usage: hall_bench verify [ROUNDS] | read [SECONDS] [CLIENTS]\n");
    return 2;
}
