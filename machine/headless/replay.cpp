// Replaying a recording made in the window: the files it kept are put in the current
// directory (nothing there is replaced unless asked), the calendar and the probes are
// the recorded ones, and its events are the input, each at its own machine time.
#include "machine/headless/replay.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "machine/core/host_files.h"
#include "machine/core/recording.h"
#include "machine/core/session.h"
#include "machine/core/terminal.h"
#include "machine/core/text.h"
#include "machine/headless/headless.h"
#include "machine/headless/summary.h"
#include "machine/timer.h"
#include "snarlwyrm_version.h"

namespace machine::headless {
namespace {

namespace rec = core::recording;

namespace session = core::session;

session::Recorded recorded;
bool active = false;
session::Ending limit_ending = session::Ending::stopped;

namespace files = core::host_files;

// A file the replay puts in place (or a name it clears), made whole beside it first.
struct Placing {
    const rec::StoredFile* file;
    files::Staged made; // the new file beside it; no handle for a name to clear
};

// Whether the name here holds exactly the recording's file (or, for a file the recording
// did not have, nothing at all). Reading may follow a link; only the name is ever
// replaced, never what a link leads to.
bool already_here(const rec::StoredFile& f) {
    if (files::kind(f.name, files::Links::refuse) == files::Kind::none)
        return f.state != rec::StoredFile::State::content;
    if (f.state != rec::StoredFile::State::content) return false;
    std::string bytes;
    files::Failure why;
    return files::read_whole(f.name, f.bytes.size(), bytes, why) && bytes == f.bytes;
}

// Puts the recording's files in place, after every check has passed. Each new file is
// made whole beside its name first (never over a file or through a link already there);
// only then do the names change, each in one step, so that a replay that cannot be set
// up leaves the directory as it was.
bool put_files(const std::vector<const rec::StoredFile*>& stored, std::string& error) {
    std::vector<Placing> placings;
    files::Failure why;
    auto give_up = [&] {
        for (Placing& q : placings)
            files::discard(q.made);
        return false;
    };
    for (const rec::StoredFile* f : stored) {
        Placing p{f, {}};
        if (f->state == rec::StoredFile::State::content) {
            bool made = files::stage(f->name, files::Target::the_name, p.made, why);
            long length = long(f->bytes.size());
            if (made &&
                files::write(p.made.handle, f->bytes.data(), f->bytes.size(), why) != length) {
                files::discard(p.made);
                made = false;
            }
            if (!made) {
                error = "cannot write " + f->name + " here (" + why.words + ")";
                return give_up();
            }
        }
        placings.push_back(p);
    }
    bool ok = true;
    for (Placing& p : placings) {
        bool clearing = p.made.handle < 0;
        if (clearing && !files::remove(p.file->name) && errno != ENOENT)
            why = {errno, std::strerror(errno)};
        else if (clearing || files::place(p.made, false, why) != files::Placed::no)
            continue;
        if (ok) error = "cannot put " + p.file->name + " in place (" + why.words + ")";
        ok = false;
    }
    return ok;
}

} // namespace

int prepare_replay(const std::string& path, bool overwrite, std::vector<std::string>& game_args,
                   std::string& error) {
    recorded = session::Recorded{};
    active = false;
    session::Problem why;
    bool read = recorded.load_file(path, why);
    if (read) summary_recorded(recorded.header());
    if (!read) {
        error = why.about("the recording " + core::shown(path));
        return why.status();
    }
    const rec::Header& h = recorded.header();
    // Every file here is looked at before any is written.
    std::vector<const rec::StoredFile*> to_put;
    for (const rec::StoredFile& f : h.files) {
        if (already_here(f)) continue;
        if (files::kind(f.name, files::Links::refuse) != files::Kind::none && !overwrite) {
            error = f.name + " here is not the recording's; move it away, or use --overwrite to " +
                    (f.state == rec::StoredFile::State::content ? "replace" : "remove") + " it";
            return session::refused_status;
        }
        to_put.push_back(&f);
    }
    // Another version's recording is replayed all the same: the replay says where it parts.
    if (!recorded.check_version(why))
        core::terminal_message("snarlwyrm-headless: the recording was made by version %s, this "
                               "is %s; the replay may part from it\n",
                               core::shown(h.game_version).c_str(), SNARLWYRM_VERSION);
    if (!put_files(to_put, error)) return session::refused_status;
    core::dos_refuse_links(); // the files are checked: a link put there now is not followed
    game_args = h.arguments;
    recorded.start_machine();

    State& s = state();
    s.events.clear();
    s.next_event = 0;
    s.replay = &recorded;
    active = true;
    s.limit = recorded.limit();
    session::Verdict past = recorded.past_limit();
    s.limit_message = past.reason;
    s.limit_status = past.status;
    limit_ending = past.ending;
    return 0;
}

size_t replay_events_left() {
    return active ? recorded.events_left() : 0;
}

int finish_replay(int status, ReplayEnd& end) {
    if (!active) return status;
    State& s = state();
    if (s.stop_status) {
        end = {Ending::stopped, s.stop_reason}; // the check has said where the run parted
        return status;
    }
    if (s.limit_hit) { // the limit has said where the replay stopped
        end = {s.limit_status == 124 ? Ending::stopped : limit_ending, s.limit_message};
        return status;
    }
    session::Verdict v = recorded.judge(status, s.now);
    end = {v.ending, v.reason};
    if (v.ending != Ending::as_recorded)
        core::terminal_message("snarlwyrm-headless: %s\n", v.reason.c_str());
    return v.status;
}

} // namespace machine::headless
