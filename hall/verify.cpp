// A recording verified: its replay in the sandbox, and the verdict from the runner's summary.
#include "hall/verify.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace hall {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

constexpr double pit_input_hz = 1193182;
// More than the cycles of one retrace (1193182 / 70.086 Hz), so that times counted in
// retraces are never undercounted.
constexpr uint64_t retrace_cycles_at_most = 17100;
constexpr uint64_t longest_cycles = uint64_t(30) * 24 * 3600 * 1193182;
constexpr size_t summary_bytes_at_most = 1 << 20;

std::string read_bounded(const std::string& path, size_t limit, bool& whole) {
    std::ifstream in(path, std::ios::binary);
    whole = false;
    if (!in) return "";
    std::string text(limit + 1, '\0');
    in.read(text.data(), std::streamsize(limit + 1));
    text.resize(size_t(in.gcount()));
    whole = text.size() <= limit;
    if (!whole) text.resize(limit);
    return text;
}

// The runner's last words on standard error, for a refusal's reason.
std::string last_words(const std::string& folder) {
    bool whole;
    std::string err = read_bounded(folder + "/stderr.txt", 64 * 1024, whole);
    while (!err.empty() && (err.back() == '\n' || err.back() == '\r'))
        err.pop_back();
    size_t start = err.rfind('\n');
    std::string line = start == std::string::npos ? err : err.substr(start + 1);
    const std::string prefix = "snarlwyrm-headless: ";
    if (line.rfind(prefix, 0) == 0) line = line.substr(prefix.size());
    if (line.size() > 300) line = line.substr(0, 300) + "...";
    for (char& c : line)
        if (uint8_t(c) < 0x20) c = ' ';
    return line;
}

std::string run_version(const std::string& runner) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    char* argv[] = {const_cast<char*>(runner.c_str()), const_cast<char*>("--version"), nullptr};
    pid_t pid;
    int rc = posix_spawn(&pid, runner.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(out[1]);
    std::string text;
    char buffer[256];
    ssize_t n;
    while (rc == 0 && (n = ::read(out[0], buffer, sizeof buffer)) > 0 && text.size() < 4096)
        text.append(buffer, size_t(n));
    ::close(out[0]);
    int status = 0;
    if (rc == 0) ::waitpid(pid, &status, 0);
    const std::string prefix = "snarlwyrm-headless ";
    if (rc != 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0 || text.rfind(prefix, 0) != 0)
        throw std::runtime_error("cannot run " + runner + " --version");
    text = text.substr(prefix.size());
    while (!text.empty() && (text.back() == '\n' || text.back() == ' '))
        text.pop_back();
    return text;
}

std::vector<std::string> words(const std::string& line) {
    std::vector<std::string> w;
    std::istringstream in(line);
    for (std::string word; in >> word;)
        w.push_back(word);
    return w;
}

uint64_t number(const std::string& s, size_t from) {
    if (from >= s.size()) return 1;
    uint64_t n = 0;
    for (size_t i = from; i < s.size() && n < longest_cycles; ++i) {
        if (s[i] < '0' || s[i] > '9') return n;
        n = n * 10 + uint64_t(s[i] - '0');
    }
    return n;
}

} // namespace

double recorded_seconds_at_most(const std::string& recording) {
    size_t at = recording.find("\nevents\n");
    if (at == std::string::npos) return 0;
    std::istringstream in(recording.substr(at + 8));
    uint64_t t = 0;
    for (std::string line; std::getline(in, line) && t < longest_cycles;) {
        std::vector<std::string> w = words(line);
        if (w.empty()) continue;
        size_t c = 0;
        if (w[0][0] == '+') {
            t += number(w[0], 1);
            c = 1;
        } else if (w[0][0] == 'r' && (w[0].size() == 1 || std::isdigit(uint8_t(w[0][1])))) {
            t += number(w[0], 1) * retrace_cycles_at_most;
            c = 1;
        }
        if (c >= w.size() || w[c] != "m") continue;
        uint64_t step = retrace_cycles_at_most;
        int items = 0;
        for (size_t k = c + 1; k < w.size() && t < longest_cycles; ++k) {
            const std::string& e = w[k];
            if (e[0] == ':') {
                bool retraces = e.size() > 1 && e[1] == 'r';
                uint64_t n = number(e, retraces ? 2 : 1);
                step = retraces ? n * retrace_cycles_at_most : n;
            } else if (e.find_first_not_of('=') == std::string::npos) {
                t += step * e.size();
                ++items;
            } else if (items++ > 0) {
                t += step;
            }
        }
    }
    return double(std::min(t, longest_cycles)) / pit_input_hz;
}

bool parse_summary(const std::string& text, Summary& s, std::string& error) {
    try {
        json j = json::parse(text);
        s.status = j.at("status").get<int>();
        s.ended = j.at("ended").get<std::string>();
        s.reason = j.value("reason", "");
        if (j.at("summary").get<int>() != 1) throw std::domain_error("a summary of another format");
        const json& version = j.at("game_version");
        s.game_version = version.is_null() ? "" : version.get<std::string>();
        s.own_picture = j.at("own_picture").get<bool>();
        s.entries.clear();
        for (const json& e : j.at("entries")) {
            Entry entry;
            entry.place = e.at("place").get<int>();
            entry.name = e.at("name").get<std::string>();
            entry.score = e.at("score").get<int64_t>();
            entry.level = e.at("level").get<int>();
            entry.date = e.at("date").get<std::string>();
            if (entry.place < 1 || entry.place > 20 || entry.score < 0 || entry.name.size() > 64 ||
                entry.date.size() > 32)
                throw std::out_of_range("an entry out of the table's bounds");
            s.entries.push_back(entry);
        }
        return true;
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
}

Verifier::Verifier(VerifierOptions options)
    : options_(std::move(options)), sandbox_(runner_system_calls(), options_.namespaces),
      version_(run_version(options_.runner)) {
    if (options_.scratch.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        options_.scratch = tmp && *tmp ? tmp : "/tmp";
    }
}

SandboxLimits Verifier::limits_for(double seconds_played) const {
    SandboxLimits l = options_.limits;
    l.cpu_seconds = seconds_played * options_.cpu_per_second_played + options_.cpu_margin_seconds;
    l.wall_seconds = l.cpu_seconds * options_.wall_factor + options_.wall_margin_seconds;
    return l;
}

Verdict Verifier::verify(const std::string& recording) const {
    Verdict v;
    std::string pattern = options_.scratch + "/snarlwyrm-replay-XXXXXX";
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a scratch folder in " + options_.scratch + ": " +
                                 std::strerror(errno));
    std::string folder = fs::canonical(pattern).string();
    struct Remove {
        std::string f;
        ~Remove() {
            std::error_code ignored;
            fs::remove_all(f, ignored);
        }
    } remove{folder};
    {
        std::ofstream out(folder + "/game.rec", std::ios::binary);
        out.write(recording.data(), std::streamsize(recording.size()));
        if (!out.flush()) throw std::runtime_error("cannot write the recording to " + folder);
    }
    SandboxLimits limits = limits_for(recorded_seconds_at_most(recording));
    SandboxRun run = sandbox_.run(
        {options_.runner, "--replay", "game.rec", "--summary", "summary.json"}, folder, limits,
        options_.env);
    char figures[160];
    switch (run.end) {
    case SandboxRun::End::exited: break;
    case SandboxRun::End::not_started: throw std::runtime_error(run.error);
    case SandboxRun::End::cpu_limit:
        std::snprintf(figures, sizeof figures, "%.0f s of CPU time", limits.cpu_seconds);
        v.reason = std::string("the replay took more than the ") + figures +
                   " a recording of its length may take";
        return v;
    case SandboxRun::End::wall_limit:
        std::snprintf(figures, sizeof figures, "%.0f s", limits.wall_seconds);
        v.reason = std::string("the replay took longer than its ") + figures;
        return v;
    case SandboxRun::End::file_size_limit:
        v.reason = "the replay wrote a file larger than the sandbox allows";
        return v;
    case SandboxRun::End::system_call:
        v.reason = "the replay made a system call that the runner never makes";
        return v;
    case SandboxRun::End::signalled:
        v.reason = "the replay stopped on signal " + std::to_string(run.signal) + " (" +
                   strsignal(run.signal) + ")";
        return v;
    }
    bool whole = false;
    std::string text = read_bounded(folder + "/summary.json", summary_bytes_at_most, whole);
    Summary s;
    std::string error;
    if (text.empty() || !whole || !parse_summary(text, s, error)) {
        std::string words = last_words(folder);
        v.reason = words.empty() ? "the replay left no summary (status " +
                                       std::to_string(run.status) + ")"
                                 : words;
        return v;
    }
    v.game_version = s.game_version;
    if (s.ended == "refused") {
        v.reason = s.reason.empty() ? "the recording cannot be replayed" : s.reason;
        return v;
    }
    if (s.game_version != version_) {
        v.reason = "the recording was made by version " + s.game_version + "; this hall runs " +
                   version_;
        return v;
    }
    // A recording sent in the middle of a session stops at its last event: what it holds
    // was followed, and the entries the game saved by then count. One that parted from
    // what it holds, or stopped, or makes no entry before its cut, proves nothing.
    bool followed = s.ended == "as recorded" || (s.ended == "cut short" && !s.entries.empty());
    if (!followed) {
        v.reason = s.reason.empty() ? "the replay " + s.ended : s.reason;
        if (s.ended == "cut short") v.reason += ", and the game made no entry before it";
        return v;
    }
    if (!s.own_picture) {
        v.reason = "its SNARL14.PIC is not the game's own";
        return v;
    }
    v.verified = true;
    v.entries = s.entries;
    return v;
}

} // namespace hall
