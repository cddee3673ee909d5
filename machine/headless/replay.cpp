// Replaying a recording made in the window: the files it kept are put in the current
// directory (nothing there is replaced unless asked), the calendar and the probes are
// the recorded ones, and its events are the input, each at its own machine time.
#include "machine/headless/replay.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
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

// The dates the recorded game was given, each as it read DOS's date; a recording made
// before they were kept gives its calendar's.
std::vector<DosDate> recorded_dates;
size_t next_date = 0;
DosDate recorded_date() {
    if (next_date < recorded_dates.size()) return recorded_dates[next_date++];
    return core::calendar_today();
}

Command command_of(core::InputKind kind) {
    switch (kind) {
    case core::InputKind::move:
        return Command::move;
    case core::InputKind::motion:
        return Command::motion;
    case core::InputKind::press:
        return Command::press;
    case core::InputKind::release:
        return Command::release;
    case core::InputKind::key:
        return Command::key;
    case core::InputKind::extended_key:
        return Command::extended_key;
    case core::InputKind::quit:
        break;
    }
    return Command::quit;
}

// The file as it is here: absent, a regular file with its bytes, or something else.
enum class Here { absent, file, other };
Here look(const std::string& name, std::string& bytes) {
    struct stat st;
    if (::lstat(name.c_str(), &st) != 0) return Here::absent;
    if (!S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) return Here::other;
    std::ifstream in(name, std::ios::binary);
    if (!in) return Here::other;
    std::stringstream all;
    all << in.rdbuf();
    bytes = all.str();
    return Here::file;
}

bool put_file(const rec::StoredFile& f, bool overwrite, std::string& error) {
    std::string bytes;
    Here here = look(f.name, bytes);
    bool same = f.state == rec::StoredFile::State::content ? here == Here::file && bytes == f.bytes
                                                           : here == Here::absent;
    if (same) return true;
    if (here != Here::absent && !overwrite) {
        error = f.name + " here is not the recording's; move it away, or use --overwrite to " +
                (f.state == rec::StoredFile::State::content ? "replace" : "remove") + " it";
        return false;
    }
    if (here != Here::absent && ::unlink(f.name.c_str()) != 0) {
        error = "cannot remove " + f.name;
        return false;
    }
    if (f.state == rec::StoredFile::State::absent) return true;
    std::ofstream out(f.name, std::ios::binary | std::ios::trunc);
    out.write(f.bytes.data(), std::streamsize(f.bytes.size()));
    if (!out.flush()) {
        error = "cannot write " + f.name;
        return false;
    }
    return true;
}

} // namespace

int prepare_replay(const std::string& path, bool overwrite, std::vector<std::string>& game_args,
                   std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot read the recording " + path;
        return 2;
    }
    std::stringstream text;
    text << in.rdbuf();
    rec::Parsed parsed;
    if (!rec::parse(text.str(), parsed, error)) return 2;
    if (!parsed.header_complete) {
        error = "the recording is cut short in its header (line " +
                std::to_string(parsed.last_line + 1) + "): there is nothing to replay";
        return parted_status;
    }
    const rec::Header& h = parsed.header;
    if (h.game_version != SNARLWYRM_VERSION) {
        core::terminal_message(
            "snarlwyrm-headless: the recording was made by version %s, this is %s; "
            "the replay may part from it\n",
            h.game_version.c_str(), SNARLWYRM_VERSION);
    }
    for (const rec::StoredFile& f : h.files) {
        if (f.state == rec::StoredFile::State::unreadable) {
            error = "the recording's " + f.name +
                    " could not be read when it was made; it cannot be set up again";
            return 2;
        }
    }
    for (const rec::StoredFile& f : h.files) {
        if (!put_file(f, overwrite, error)) return 2;
    }
    game_args = h.arguments;
    core::set_calendar_start(h.calendar_seconds);
    if (h.has_zone) {
        // The player's dates: a zone at the recorded distance from UTC. POSIX counts the
        // distance westward.
        std::string west = rec::zone_text(-h.zone_seconds);
        ::setenv("TZ", ("REC" + west).c_str(), 1);
        core::set_calendar_local(true);
    }
    core::probes() = h.probes;
    recorded_dates = parsed.dates;
    next_date = 0;
    core::set_date_source(recorded_date);

    State& s = state();
    s.events.clear();
    for (const core::InputEvent& e : parsed.events) {
        Event event;
        event.cycles = e.cycles;
        event.command = command_of(e.kind);
        event.a = e.a;
        event.b = e.b;
        s.events.push_back(event);
    }
    s.next_event = 0;
    outcome = ReplayOutcome{};
    outcome.active = true;
    outcome.ended = parsed.ended;
    outcome.end_status = parsed.end_status;
    outcome.last_line = parsed.last_line;
    outcome.events = parsed.events.size();
    char message[200];
    if (parsed.ended) {
        // A run that keeps going past the moment the recorded one ended has parted from it.
        s.limit = parsed.end_cycles;
        std::snprintf(message, sizeof message,
                      "the replay goes on past the recording's end (%.3f s): it has parted from "
                      "the recording",
                      double(parsed.end_cycles) / pit_input_hz);
    } else {
        s.limit = parsed.events.empty() ? 0 : parsed.events.back().cycles;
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
    if (s.next_event < s.events.size()) {
        core::terminal_message(
            "snarlwyrm-headless: the game ended (status %d) with %zu of the "
            "recording's events still to come: it has parted from the recording\n",
            status, s.events.size() - s.next_event);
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
