// Replaying a recording made in the window: the files it kept are put in the current
// directory (nothing there is replaced unless asked), the calendar and the probes are
// the recorded ones, and its events are the input, each at its own machine time.
#include "machine/headless/replay.h"

#include <sys/stat.h>
#include <unistd.h>

#include <fcntl.h>

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "machine/core/dos_clock.h"
#include "machine/core/recording.h"
#include "machine/core/terminal.h"
#include "machine/headless/headless.h"
#include "machine/timer.h"
#include "snarlwyrm_version.h"

namespace machine::headless {
namespace {

namespace rec = core::recording;

// Status of a replay that did not follow its recording to the end.
constexpr int parted_status = 3;

ReplayOutcome outcome;

// A file the replay puts in place (or a name it clears), made whole beside it first.
struct Placing {
    const rec::StoredFile* file;
    std::string made; // the new file beside it, "" for a name to clear
};

// Whether the name here holds exactly the recording's file (or, for a file the recording
// did not have, nothing at all). Reading may follow a link; only the name is ever
// replaced, never what a link leads to.
bool already_here(const rec::StoredFile& f) {
    struct stat st;
    if (::lstat(f.name.c_str(), &st) != 0)
        return errno == ENOENT && f.state != rec::StoredFile::State::content;
    if (f.state != rec::StoredFile::State::content) return false;
    int fd = ::open(f.name.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return false;
    bool same =
        ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && size_t(st.st_size) == f.bytes.size();
    std::string bytes;
    char buffer[4096];
    while (same && bytes.size() <= f.bytes.size()) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            same = n == 0;
            break;
        }
        bytes.append(buffer, size_t(n));
    }
    ::close(fd);
    return same && bytes == f.bytes;
}

// A new file beside `name` holding `bytes`, made exclusively (never over a file or
// through a link already there) and on the disk: its name, or "" when it cannot be made.
std::string make_beside(const std::string& name, const std::string& bytes) {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    for (int tries = 0; tries < 100; ++tries) {
        uint64_t n = 0;
        if (::getentropy(&n, sizeof n) != 0)
            n = uint64_t(::getpid()) * 0x9E3779B97F4A7C15u + uint64_t(tries);
        std::string path = name + "-";
        for (int i = 0; i < 6; ++i, n /= sizeof letters - 1)
            path += letters[n % (sizeof letters - 1)];
        path += ".tmp";
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) return "";
        size_t done = 0;
        while (done < bytes.size()) {
            ssize_t w = ::write(fd, bytes.data() + done, bytes.size() - done);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) break;
            done += size_t(w);
        }
        bool ok = done == bytes.size() && ::fsync(fd) == 0;
        ok = ::close(fd) == 0 && ok;
        if (!ok) {
            ::unlink(path.c_str());
            return "";
        }
        return path;
    }
    return "";
}

// Puts the recording's files in place, after every check has passed. Each new file is
// made whole beside its name first; only then do the names change, each in one step, so
// that a replay that cannot be set up leaves the directory as it was.
bool put_files(const std::vector<const rec::StoredFile*>& files, std::string& error) {
    std::vector<Placing> placings;
    for (const rec::StoredFile* f : files) {
        Placing p{f, ""};
        if (f->state == rec::StoredFile::State::content) {
            p.made = make_beside(f->name, f->bytes);
            if (p.made.empty()) {
                error = "cannot write " + f->name + " here (" + std::strerror(errno) + ")";
                for (const Placing& q : placings)
                    if (!q.made.empty()) ::unlink(q.made.c_str());
                return false;
            }
        }
        placings.push_back(p);
    }
    bool ok = true;
    for (const Placing& p : placings) {
        bool done = p.made.empty() ? ::unlink(p.file->name.c_str()) == 0 || errno == ENOENT
                                   : ::rename(p.made.c_str(), p.file->name.c_str()) == 0;
        if (!done && ok) {
            error = "cannot put " + p.file->name + " in place (" + std::strerror(errno) + ")";
            ok = false;
        }
        if (!done && !p.made.empty()) ::unlink(p.made.c_str());
    }
    int folder = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
    return ok;
}

} // namespace

int prepare_replay(const std::string& path, bool overwrite, std::vector<std::string>& game_args,
                   std::string& error) {
    rec::Parsed parsed;
    {
        std::string text;
        if (!rec::read_recording_file(path, text, error)) return 2;
        if (!rec::parse(text, parsed, error)) return 2;
    }
    if (!parsed.header_complete) {
        error = "the recording is cut short in its header (line " +
                std::to_string(parsed.last_line + 1) + "): there is nothing to replay";
        return parted_status;
    }
    const rec::Header& h = parsed.header;
    for (const rec::StoredFile& f : h.files) {
        if (f.state == rec::StoredFile::State::unreadable) {
            error = "the recording's " + f.name +
                    " could not be read when it was made; it cannot be set up again";
            return 2;
        }
    }
    // Every file here is looked at before any is written.
    std::vector<const rec::StoredFile*> to_put;
    for (const rec::StoredFile& f : h.files) {
        if (already_here(f)) continue;
        struct stat st;
        if (::lstat(f.name.c_str(), &st) == 0 && !overwrite) {
            error = f.name + " here is not the recording's; move it away, or use --overwrite to " +
                    (f.state == rec::StoredFile::State::content ? "replace" : "remove") + " it";
            return 2;
        }
        to_put.push_back(&f);
    }
    if (h.game_version != SNARLWYRM_VERSION) {
        core::terminal_message(
            "snarlwyrm-headless: the recording was made by version %s, this is %s; "
            "the replay may part from it\n",
            rec::shown(h.game_version).c_str(), SNARLWYRM_VERSION);
    }
    if (!put_files(to_put, error)) return 2;
    game_args = h.arguments;
    rec::start_as_recorded(parsed);

    State& s = state();
    s.events.clear();
    s.next_event = 0;
    outcome = ReplayOutcome{};
    outcome.events = parsed.events.size();
    s.input = std::move(parsed.events);
    s.next_input = 0;
    outcome.active = true;
    outcome.ended = parsed.ended;
    outcome.end_status = parsed.end_status;
    outcome.last_line = parsed.last_line;
    char message[200];
    if (parsed.ended) {
        // A run that keeps going past the moment the recorded one ended has parted from it.
        s.limit = parsed.end_cycles;
        std::snprintf(message, sizeof message,
                      "the replay goes on past the recording's end (%.3f s): it has parted from "
                      "the recording",
                      double(parsed.end_cycles) / pit_input_hz);
    } else {
        s.limit = s.input.empty() ? 0 : s.input.back().cycles;
        std::snprintf(message, sizeof message,
                      "the recording is cut short after line %d: replayed up to %.3f s",
                      parsed.last_line, double(s.limit) / pit_input_hz);
    }
    s.limit_message = message;
    s.limit_status = parted_status;
    return 0;
}

int finish_replay(int status) {
    if (!outcome.active) return status;
    State& s = state();
    if (s.limit_hit) return status; // the limit has said where the replay stopped
    if (!outcome.ended) {
        core::terminal_message(
            "snarlwyrm-headless: the recording is cut short after line %d: replayed "
            "its %zu events; the game ended with status %d\n",
            outcome.last_line, outcome.events, status);
        return parted_status;
    }
    if (s.next_input < s.input.size()) {
        core::terminal_message(
            "snarlwyrm-headless: the game ended (status %d) with %zu of the "
            "recording's events still to come: it has parted from the recording\n",
            status, s.input.size() - s.next_input);
        return parted_status;
    }
    if (status != outcome.end_status) {
        core::terminal_message(
            "snarlwyrm-headless: the game ended with status %d, the recorded one with "
            "%d: the replay has parted from the recording\n",
            status, outcome.end_status);
        return parted_status;
    }
    return status;
}

} // namespace machine::headless
