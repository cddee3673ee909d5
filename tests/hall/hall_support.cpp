#include "tests/hall/hall_support.h"

#include <httplib.h>
#include <pwd.h>
#include <sys/prctl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace hallsupport {
namespace fs = std::filesystem;

Scratch::Scratch() {
    std::string pattern = (fs::temp_directory_path() / "snarlwyrm-hall-test-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
    path_ = pattern;
}
Scratch::~Scratch() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}
void write_file(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}
std::string golden(const std::string& name) {
    return read_file(std::string(SOURCE_DIR) + "/tests/golden/" + name + ".rec");
}
namespace {
// A file's bytes as a recording holds them: zlib-deflated, in base64.
std::string packed(const std::string& bytes) {
    uLongf size = compressBound(uLong(bytes.size()));
    std::string z(size, '\0');
    compress2(reinterpret_cast<Bytef*>(z.data()), &size,
              reinterpret_cast<const Bytef*>(bytes.data()), uLong(bytes.size()), 9);
    z.resize(size);
    static const char digits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < z.size(); i += 3) {
        uint32_t n = uint32_t(uint8_t(z[i])) << 16;
        if (i + 1 < z.size()) n |= uint32_t(uint8_t(z[i + 1])) << 8;
        if (i + 2 < z.size()) n |= uint8_t(z[i + 2]);
        out += digits[(n >> 18) & 63];
        out += digits[(n >> 12) & 63];
        out += i + 1 < z.size() ? digits[(n >> 6) & 63] : '=';
        out += i + 2 < z.size() ? digits[n & 63] : '=';
    }
    return out;
}
} // namespace

std::string with_file(const std::string& recording, const std::string& name,
                      const std::string& bytes) {
    std::string key = "\nfile " + name + " ";
    size_t at = recording.find(key);
    if (at == std::string::npos) throw std::runtime_error("no " + name + " in the recording");
    size_t end = recording.find('\n', at + 1);
    return recording.substr(0, at) + key + std::to_string(bytes.size()) + " " + packed(bytes) +
           recording.substr(end);
}

std::string golden_of_this_build(const std::string& name) {
    return with_file(golden(name), "SNARL14.PIC", read_file(PICTURE_FILE));
}

std::string hall_exe() { return HALL_EXE; }
std::string runner_exe() { return HEADLESS_EXE; }

namespace {

std::string shell_quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

std::string postgres_bin() {
    std::string best;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/usr/lib/postgresql", ec))
        if (fs::exists(e.path() / "bin/initdb") && e.path().string() > best)
            best = e.path().string();
    return best.empty() ? "" : best + "/bin";
}

} // namespace

bool Postgres::available(std::string& why) {
    if (postgres_bin().empty()) {
        why = "PostgreSQL is not installed (Debian's postgresql package; scripts/install-deps.sh "
              "installs it)";
        return false;
    }
    if (::geteuid() == 0 && !::getpwnam("postgres")) {
        why = "running as root, and there is no postgres user to run the server as";
        return false;
    }
    return true;
}

std::string Postgres::run(const std::string& command) const {
    std::string full = as_user_.empty() ? command : "runuser -u " + as_user_ + " -- " + command;
    full += " 2>&1";
    FILE* p = ::popen(full.c_str(), "r");
    std::string out;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0)
        out.append(buffer, n);
    int status = ::pclose(p);
    if (status != 0) throw std::runtime_error(command + " failed: " + out);
    return out;
}

Postgres::Postgres() {
    bin_ = postgres_bin();
    folder_ = scratch_.path();
    std::string user;
    if (::geteuid() == 0) {
        // PostgreSQL will not run as root: its own user runs it, in a folder it owns.
        as_user_ = "postgres";
        struct passwd* pw = ::getpwnam("postgres");
        if (::chown(folder_.c_str(), pw->pw_uid, pw->pw_gid) != 0)
            throw std::runtime_error("chown");
        user = "postgres";
    } else {
        user = ::getpwuid(::geteuid())->pw_name;
    }
    run(bin_ + "/initdb -D " + shell_quoted(folder_ + "/data") + " -U " + user +
        " --auth=trust --no-sync -E UTF8 --locale=C.UTF-8");
    run(bin_ + "/pg_ctl -D " + shell_quoted(folder_ + "/data") + " -l " + shell_quoted(folder_ + "/log") +
        " -w -o " +
        shell_quoted("-k " + folder_ + " -c listen_addresses='' -c fsync=off -c max_connections=200") +
        " start");
    started_ = true;
    url_ = "postgresql://" + user + "@/postgres?host=" + folder_;
}

Postgres::~Postgres() {
    if (!started_) return;
    try {
        run(bin_ + "/pg_ctl -D " + shell_quoted(folder_ + "/data") + " -m immediate -w stop");
    } catch (const std::exception&) {
        // The folder goes with the scratch all the same.
    }
}

std::string fresh_database(const std::string& kind, const Scratch& scratch,
                           const std::string& name, std::string& why) {
    if (kind == "sqlite") return scratch.path() + "/hall.db";
    if (!Postgres::available(why)) return "";
    static std::unique_ptr<Postgres> shared;
    if (!shared) shared = std::make_unique<Postgres>();
    static int n = 0;
    return shared->database(name + "_" + std::to_string(++n));
}

std::string Postgres::database(const std::string& name) {
    std::string user = as_user_.empty() ? ::getpwuid(::geteuid())->pw_name : as_user_;
    run(bin_ + "/createdb -h " + shell_quoted(folder_) + " -U " + user + " " + name);
    return "postgresql://" + user + "@/" + name + "?host=" + folder_;
}

HallProcess::HallProcess(std::vector<std::string> args, bool worker_only,
                         std::vector<std::pair<std::string, std::string>> env) {
    std::string port_file = scratch_.path() + "/port", err = scratch_.path() + "/stderr.txt";
    std::vector<std::string> argv = {hall_exe()};
    if (worker_only) {
        argv.push_back("--worker");
    } else {
        argv.insert(argv.end(), {"--listen", "127.0.0.1:0", "--port-file", port_file});
    }
    argv.insert(argv.end(), args.begin(), args.end());
    pid_t test = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0) {
        // A test that dies takes its servers with it.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != test) ::_exit(127);
        std::vector<char*> a;
        for (std::string& s : argv)
            a.push_back(s.data());
        a.push_back(nullptr);
        for (const auto& [name, value] : env)
            ::setenv(name.c_str(), value.c_str(), 1);
        std::freopen("/dev/null", "w", stdout);
        std::freopen(err.c_str(), "w", stderr);
        ::execv(a[0], a.data());
        ::_exit(127);
    }
    if (worker_only) return;
    for (int i = 0; i < 3000 && !fs::exists(port_file); ++i) {
        int status;
        if (::waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            throw std::runtime_error("snarlwyrm-hall did not start: " + read_file(err));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    port_ = std::stoi(read_file(port_file));
}

HallProcess::~HallProcess() {
    if (pid_ > 0) {
        ::kill(pid_, SIGTERM);
        wait();
    }
}

void HallProcess::kill(int signal) { ::kill(pid_, signal); }

int HallProcess::wait() {
    int status = 0;
    if (pid_ <= 0) return -1;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string HallProcess::err() const { return read_file(scratch_.path() + "/stderr.txt"); }

namespace {
Response from(const httplib::Result& r) {
    Response out;
    if (!r) return out;
    out.status = r->status;
    out.body = r->body;
    for (const auto& [k, v] : r->headers)
        out.headers[k] = v;
    return out;
}
} // namespace

Response get(int port, const std::string& path) {
    httplib::Client c("127.0.0.1", port);
    c.set_read_timeout(60, 0);
    return from(c.Get(path));
}

std::string wait_for_verdict(int port, int64_t id, double seconds) {
    auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    std::string body;
    while (std::chrono::steady_clock::now() < until) {
        body = get(port, "/api/recordings/" + std::to_string(id)).body;
        if (body.find("\"state\":\"queued\"") == std::string::npos && !body.empty()) return body;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return body;
}

Response post(int port, const std::string& path, const std::string& body,
              const std::map<std::string, std::string>& headers) {
    httplib::Client c("127.0.0.1", port);
    c.set_read_timeout(60, 0);
    httplib::Headers h;
    for (const auto& [k, v] : headers)
        h.emplace(k, v);
    return from(c.Post(path, h, body, "application/octet-stream"));
}

} // namespace hallsupport
