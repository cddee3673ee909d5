// A recorded session played back: reading and checking it, the machine as it was, its
// input at its times, the judgment of its end; a watcher's speed, pause and skip.
#include "machine/core/session.h"

#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <new>
#include <utility>
#include <vector>

#include "machine/core/core.h"
#include "machine/core/dos_clock.h"
#include "machine/core/host_files.h"
#include "machine/core/host_system.h"
#include "machine/core/input_event.h"
#include "machine/core/memory_files.h"
#include "machine/core/power_on.h"
#include "machine/core/text.h"
#include "snarlwyrm_version.h"

namespace machine::core::session {

namespace rec = recording;

std::string Problem::about(const std::string& subject) const {
    return subject + (refusal == Refusal::malformed ? ": " : " ") + text;
}

int Problem::status() const {
    return refusal == Refusal::cut_in_header || refusal == Refusal::other_version
               ? parted_status
               : refused_status;
}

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

std::string place_text(uint64_t cycles) {
    char text[96];
    std::snprintf(text, sizeof text, "%.3f s (retrace %" PRIu64 ")", double(cycles) / pit_input_hz,
                  retrace_index_at(cycles));
    return text;
}

// ---- a session recorded as it goes --------------------------------------------------

rec::StoredFile game_file_here(const rec::GameFile& game) {
    rec::StoredFile f;
    f.name = game.name;
    host_files::Failure why;
    bool table = f.name == "snarl.dat";
    bool read = table ? host_files::read_start(game.name, game.largest, f.bytes, why)
                      : host_files::read_whole(game.name, game.largest, f.bytes, why);
    f.state = read                  ? rec::StoredFile::State::content
              : why.error == ENOENT ? rec::StoredFile::State::absent
                                    : rec::StoredFile::State::unreadable;
    return f;
}

rec::Header this_session(int argc, char** argv) {
    rec::Header h;
    h.game_version = SNARLWYRM_VERSION;
    for (int i = 1; i < argc; ++i)
        h.arguments.push_back(argv[i]);
    h.calendar_seconds = calendar_seconds();
    // The dates are the player's zone's: its distance from UTC now.
    h.has_zone = host_system::zone_offset(h.calendar_seconds, h.zone_seconds);
    h.probes = probes();
    for (const rec::GameFile& game : rec::game_files)
        h.files.push_back(game_file_here(game));
    return h;
}

// ---- reading and checking ------------------------------------------------------------

bool Recorded::load_file(const std::string& path, Problem& why) {
    try {
        std::string text;
        host_files::Failure failure;
        if (!read_whole(path, text, failure, why)) return false;
        return load(std::move(text), why);
    } catch (const std::bad_alloc&) {
        parsed_ = {};
        why = {Refusal::unreadable, "needs more memory than there is to read it"};
        return false;
    }
}

bool Recorded::read_whole(const std::string& path, std::string& text, host_files::Failure& failure,
                          Problem& why) {
    if (!host_files::read_whole(path, rec::largest_recording, text, failure)) {
        why.refusal = Refusal::unreadable;
        why.text = failure.error == EFBIG ? "is longer than " +
                                                std::to_string(rec::largest_recording) +
                                                " bytes, more than any session makes"
                                          : "cannot be read (" + failure.words + ")";
        return false;
    }
    return true;
}

bool Recorded::load(std::string text, Problem& why) {
    events_ = {};
    std::string error;
    bool read = false;
    try {
        read = rec::parse(std::move(text), parsed_, error);
    } catch (const std::bad_alloc&) {
        parsed_ = {};
        why = {Refusal::unreadable, "needs more memory than there is to read it"};
        return false;
    }
    if (!read) {
        why = {Refusal::malformed, error};
        return false;
    }
    if (!parsed_.header_complete) {
        why = {Refusal::cut_in_header, "is cut short in its header (line " +
                                           std::to_string(parsed_.last_line + 1) +
                                           "): there is nothing to play"};
        return false;
    }
    for (const rec::StoredFile& f : parsed_.header.files) {
        if (f.state == rec::StoredFile::State::unreadable) {
            why = {Refusal::file_not_kept, "has no " + f.name +
                                               ": it could not be read when the recording was "
                                               "made, so the game cannot start as it did"};
            return false;
        }
    }
    events_ = rec::EventStream(parsed_.events);
    return true;
}

bool Recorded::check_version(Problem& why) const {
    if (parsed_.header.game_version == SNARLWYRM_VERSION) return true;
    why = {Refusal::other_version,
           "was recorded by version " + shown(parsed_.header.game_version) +
               " of the game and this is version " SNARLWYRM_VERSION
               ": it would not play the same here (its line " +
               std::to_string(parsed_.game_line) + ")"};
    return false;
}

// ---- the machine as it was -----------------------------------------------------------

void Recorded::start_machine() const {
    const rec::Header& h = parsed_.header;
    set_calendar_start(h.calendar_seconds);
    if (h.has_zone)
        set_calendar_zone(h.zone_seconds);
    else
        set_calendar_local(false);
    probes() = h.probes;
    use_recorded_dates(parsed_.dates);
}

void Recorded::use_files_in_memory() const {
    memory_files::FileSet files;
    for (const rec::StoredFile& f : parsed_.header.files)
        if (f.state == rec::StoredFile::State::content) files.emplace_back(f.name, f.bytes);
    memory_files::use(std::move(files));
}

int Recorded::run(ProgramEntry entry) const {
    return run_entry(entry, parsed_.header.arguments);
}

// ---- its limit, its input, its end ---------------------------------------------------

uint64_t Recorded::limit() const {
    if (parsed_.ended) return parsed_.end_cycles;
    return parsed_.events.last_cycles();
}

Verdict Recorded::past_limit() const {
    if (parsed_.ended)
        return {Ending::out_of_step, parted_status,
                "the game goes on past the recording's end at " + place_text(limit()) +
                    ": it has parted from the recording"};
    return {Ending::cut_short, parted_status,
            "the recording is cut short after line " + std::to_string(parsed_.last_line) +
                ": played up to " + place_text(limit())};
}

void Recorded::deliver_due(uint64_t now) {
    for (const InputEvent* e; (e = events_.peek()) && e->cycles <= now; events_.take())
        deliver(*e);
}

Verdict Recorded::judge(int status, uint64_t now) const {
    if (!parsed_.ended)
        return {Ending::cut_short, parted_status,
                "the recording is cut short after line " + std::to_string(parsed_.last_line) +
                    ": played its " + std::to_string(parsed_.events.size() - events_left()) +
                    " events; the game ended with status " + std::to_string(status)};
    if (events_left() > 0)
        return {Ending::out_of_step, parted_status,
                "the game ended (status " + std::to_string(status) + ") at " + place_text(now) +
                    " with " + std::to_string(events_left()) +
                    " of the recording's events still to come: it has parted from the recording"};
    if (status != parsed_.end_status)
        return {Ending::out_of_step, parted_status,
                "the game ended with status " + std::to_string(status) + ", the recorded one with " +
                    std::to_string(parsed_.end_status) + ": it has parted from the recording"};
    return {Ending::as_recorded, status, ""};
}

// ---- a watcher's hold on the play ------------------------------------------------------

void Playback::start(uint64_t at, int speed_index, bool paused) {
    speed_ = speed_index >= 0 && speed_index < speed_count ? speed_index : 0;
    skip_to_ = at;
    pause_after_skip_ = paused;
    paused_ = at == 0 && paused;
}

void Playback::toggle_pause(uint64_t now) {
    if (skipping(now))
        pause_after_skip_ = !pause_after_skip_;
    else
        paused_ = !paused_;
}

bool Playback::change_speed(int step) {
    int next = speed_ + step;
    if (next < 0 || next >= speed_count) return false;
    speed_ = next;
    return true;
}

void Playback::skip_ahead(uint64_t now) {
    skip_to(now, (skipping(now) ? skip_to_ : now) + skip_cycles);
}

bool Playback::skip_to(uint64_t now, uint64_t target) {
    if (target <= now) return false;
    if (!skipping(now)) pause_after_skip_ = paused_;
    skip_to_ = target;
    paused_ = false;
    return true;
}

bool Playback::arrived(uint64_t now) {
    if (skip_to_ == 0 || skipping(now)) return false;
    skip_to_ = 0;
    paused_ = pause_after_skip_;
    return true;
}

void Playback::anchor(uint64_t machine, uint64_t real) {
    anchor_machine_ = machine;
    anchor_real_ = real;
}

uint64_t Playback::real_at(uint64_t machine) const {
    uint64_t ahead = machine > anchor_machine_ ? machine - anchor_machine_ : 0;
    return anchor_real_ + ahead / uint64_t(speeds[speed_]);
}

} // namespace machine::core::session
