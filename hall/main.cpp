// snarlwyrm-hall: the hall of fame's server, its workers, or both.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "hall/server.h"
#include "hall/verify.h"
#include "hall/worker.h"
#include "snarlwyrm_version.h"

namespace {

int usage(const std::string& why) {
    std::fprintf(stderr,
                 "snarlwyrm-hall: %s\n"
                 "usage: snarlwyrm-hall [--listen HOST:PORT] [--database FILE|postgresql://...]\n"
                 "       [--web DIR] [--runner PATH] [--workers N] [--scratch DIR]\n"
                 "       [--port-file FILE] [--lease-seconds N] [--max-queued N]\n"
                 "       [--posts BURST/PER_MINUTE] [--gets BURST/PER_SECOND] [--threads N]\n"
                 "       [--read-timeout SECONDS] [--header-seconds SECONDS]\n"
                 "       [--body-seconds SECONDS] [--no-namespaces]\n"
                 "   or: snarlwyrm-hall --worker [--database ...] [--runner PATH] [--workers N]\n"
                 "       snarlwyrm-hall --version\n",
                 why.c_str());
    return 2;
}

bool parse_rate(const std::string& text, double& burst, double& rate, double per) {
    size_t slash = text.find('/');
    if (slash == std::string::npos) return false;
    std::string first = text.substr(0, slash), second = text.substr(slash + 1);
    char* end = nullptr;
    burst = std::strtod(first.c_str(), &end);
    if (first.empty() || *end || burst < 1) return false;
    rate = std::strtod(second.c_str(), &end);
    if (second.empty() || *end || rate <= 0) return false;
    rate /= per;
    return true;
}

bool parse_count(const char* text, long low, long high, long& n) {
    char* end = nullptr;
    n = std::strtol(text, &end, 10);
    return *text && !*end && n >= low && n <= high;
}

// The runner beside this program, as the build and the package place it.
std::string runner_beside(const char* argv0) {
    char self[4096];
    ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
    std::string dir = n > 0 ? std::string(self, size_t(n)) : std::string(argv0);
    dir = dir.substr(0, dir.rfind('/') + 1);
    // Beside it in a build; in the package, in its own libexec folder.
    for (const char* name : {"snarlwyrm-headless", "../snarlwyrm-headless",
                             "../libexec/snarlwyrm-hall/snarlwyrm-headless"})
        if (::access((dir + name).c_str(), X_OK) == 0) return dir + name;
    return "";
}

} // namespace

int main(int argc, char** argv) {
    std::string listen = "127.0.0.1:8080", database = "hall.db", web, runner, scratch, port_file;
    hall::Limits limits;
    hall::WorkerOptions workers;
    bool worker_only = false, namespaces = true;
    for (int i = 1; i < argc; ++i) {
        std::string opt = argv[i];
        bool value = i + 1 < argc;
        long n = 0;
        if (opt == "--version") {
            std::printf("snarlwyrm-hall %s\n", SNARLWYRM_VERSION);
            return 0;
        } else if (opt == "--help") {
            usage("the hall of fame, where every score is verified by replaying its recording");
            return 0;
        } else if (opt == "--listen" && value) {
            listen = argv[++i];
        } else if (opt == "--database" && value) {
            database = argv[++i];
        } else if (opt == "--web" && value) {
            web = argv[++i];
        } else if (opt == "--runner" && value) {
            runner = argv[++i];
        } else if (opt == "--scratch" && value) {
            scratch = argv[++i];
        } else if (opt == "--port-file" && value) {
            port_file = argv[++i];
        } else if (opt == "--worker") {
            worker_only = true;
        } else if (opt == "--no-namespaces") {
            namespaces = false;
        } else if (opt == "--workers" && value && parse_count(argv[++i], 0, 256, n)) {
            workers.count = int(n);
        } else if (opt == "--lease-seconds" && value && parse_count(argv[++i], 1, 86400, n)) {
            workers.lease_seconds = n;
        } else if (opt == "--max-queued" && value && parse_count(argv[++i], 1, 100000000, n)) {
            limits.max_queued = n;
        } else if (opt == "--read-timeout" && value && parse_count(argv[++i], 1, 3600, n)) {
            limits.read_seconds = limits.write_seconds = int(n);
        } else if (opt == "--header-seconds" && value && parse_count(argv[++i], 1, 3600, n)) {
            limits.header_seconds = int(n);
        } else if (opt == "--body-seconds" && value && parse_count(argv[++i], 1, 3600, n)) {
            limits.body_seconds = int(n);
        } else if (opt == "--threads" && value && parse_count(argv[++i], 1, 1024, n)) {
            limits.threads = int(n);
        } else if (opt == "--posts" && value &&
                   parse_rate(argv[++i], limits.posts_burst, limits.posts_per_second, 60)) {
        } else if (opt == "--gets" && value &&
                   parse_rate(argv[++i], limits.gets_burst, limits.gets_per_second, 1)) {
        } else {
            return usage("bad or unknown option " + opt);
        }
    }
    size_t colon = listen.rfind(':');
    long port = 0;
    if (colon == std::string::npos || !parse_count(listen.c_str() + colon + 1, 0, 65535, port))
        return usage("--listen HOST:PORT");
    std::string host = listen.substr(0, colon);
    if (host.size() > 2 && host.front() == '[' && host.back() == ']')
        host = host.substr(1, host.size() - 2);
    if (runner.empty()) runner = runner_beside(argv[0]);

    // SIGTERM and SIGINT end the server where it stands; a verdict being written is
    // written whole or not at all.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGTERM);
    sigaddset(&stop_signals, SIGINT);
    pthread_sigmask(SIG_BLOCK, &stop_signals, nullptr);
    signal(SIGPIPE, SIG_IGN);

    try {
        std::unique_ptr<hall::Verifier> verifier;
        std::unique_ptr<hall::Workers> pool;
        if (workers.count > 0 || worker_only) {
            if (runner.empty()) return usage("no snarlwyrm-headless beside this program: --runner PATH");
            hall::VerifierOptions v;
            v.runner = runner;
            v.scratch = scratch;
            v.namespaces = namespaces;
            verifier = std::make_unique<hall::Verifier>(v);
            char name[256] = "";
            ::gethostname(name, sizeof name - 1);
            pool = std::make_unique<hall::Workers>(
                database, std::string(name) + ":" + std::to_string(::getpid()),
                [&verifier](const std::string& r) { return verifier->verify(r); }, workers);
            std::fprintf(stderr, "snarlwyrm-hall: %d worker(s) verifying with %s (version %s)\n",
                         std::max(1, workers.count), runner.c_str(),
                         verifier->runner_version().c_str());
        }
        if (worker_only) {
            { hall::Store schema(database); } // the schema brought up to date, or refused
            pool->start();
            int sig = 0;
            sigwait(&stop_signals, &sig);
            pool->stop();
            return 0;
        }
        hall::HallServer server(database, web, limits);
        int bound = server.bind(host, int(port));
        if (bound < 0) {
            std::fprintf(stderr, "snarlwyrm-hall: cannot listen on %s\n", listen.c_str());
            return 1;
        }
        if (pool) {
            server.on_queued([&pool] { pool->wake(); });
            pool->start();
        }
        if (!port_file.empty()) {
            std::ofstream(port_file + ".new") << bound << "\n";
            std::rename((port_file + ".new").c_str(), port_file.c_str());
        }
        std::printf("snarlwyrm-hall: serving http://%s:%d/\n", host.c_str(), bound);
        std::fflush(stdout);
        std::thread stopper([&] {
            int sig = 0;
            sigwait(&stop_signals, &sig);
            server.stop();
        });
        server.run();
        if (pool) pool->stop();
        pthread_kill(stopper.native_handle(), SIGTERM);
        stopper.join();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "snarlwyrm-hall: %s\n", e.what());
        return 1;
    }
    return 0;
}
