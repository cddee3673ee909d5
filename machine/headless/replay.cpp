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

#include "machine/core/dos_clock.h"
#include "machine/core/host_files.h"
#include "machine/core/recording.h"
#include "machine/core/terminal.h"
#include "machine/core/text.h"
#include "machine/headless/headless.h"
#include "machine/headless/summary.h"
#include "machine/timer.h"
#include "snarlwyrm_version.h"

namespace machine::headless {
namespace {

namespace rec = core::recording;

// Status of a replay that did not follow its recording to the end.
constexpr int parted_status = 3;

struct Outcome {
    bool active = false;
    bool ended = false; // the recording reached its end line
    int end_status = 0;
    int last_line = 0;
    size_t events = 0;
} outcome;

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
            if (made && files::write(p.made.handle, f->bytes.data(), f->bytes.size()) != length) {
                why = {EIO, std::strerror(errno ? errno : EIO)};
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

const char* ending_name(Ending ending) {
    switch (ending) {
    case Ending::as_recorded:
        return "as recorded";
    case Ending::cut_short:
        return "cut short";
    case Ending::out_of_step:
        return "out of step";
    case Ending::refused:
        return "refused";
    case Ending::stopped:
        break;
    }
    return "stopped";
}

int prepare_replay(const std::string& path, bool overwrite, std::vector<std::string>& game_args,
                   std::string& error) {
    rec::Parsed parsed;
    {
        std::string text;
        if (!rec::read_recording_file(path, text, error)) return 2;
        if (!rec::parse(text, parsed, error)) return 2;
    }
    summary_recorded(parsed.header);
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
        if (core::host_files::kind(f.name, core::host_files::Links::refuse) !=
                core::host_files::Kind::none &&
            !overwrite) {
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
            core::shown(h.game_version).c_str(), SNARLWYRM_VERSION);
    }
    if (!put_files(to_put, error)) return 2;
    core::dos_refuse_links(); // the files are checked: a link put there now is not followed
    game_args = h.arguments;
    rec::start_as_recorded(parsed);

    State& s = state();
    s.events.clear();
    s.next_event = 0;
    outcome = Outcome{};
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

int finish_replay(int status, ReplayEnd& end) {
    if (!outcome.active) return status;
    State& s = state();
    auto said = [&](Ending ending, const std::string& why) {
        end = {ending, why};
        core::terminal_message("snarlwyrm-headless: %s\n", why.c_str());
        return parted_status;
    };
    if (s.stop_status) {
        end = {Ending::stopped, s.stop_reason}; // the check has said where the run parted
        return status;
    }
    if (s.limit_hit) { // the limit has said where the replay stopped
        end = {s.limit_status != parted_status ? Ending::stopped
               : outcome.ended                 ? Ending::out_of_step
                                               : Ending::cut_short,
               s.limit_message};
        return status;
    }
    char why[240];
    if (!outcome.ended) {
        std::snprintf(why, sizeof why,
                      "the recording is cut short after line %d: replayed its %zu events; the "
                      "game ended with status %d",
                      outcome.last_line, outcome.events, status);
        return said(Ending::cut_short, why);
    }
    if (s.next_input < s.input.size()) {
        std::snprintf(why, sizeof why,
                      "the game ended (status %d) with %zu of the recording's events still to "
                      "come: it has parted from the recording",
                      status, s.input.size() - s.next_input);
        return said(Ending::out_of_step, why);
    }
    if (status != outcome.end_status) {
        std::snprintf(why, sizeof why,
                      "the game ended with status %d, the recorded one with %d: the replay has "
                      "parted from the recording",
                      status, outcome.end_status);
        return said(Ending::out_of_step, why);
    }
    end = {Ending::as_recorded, ""};
    return status;
}

} // namespace machine::headless
