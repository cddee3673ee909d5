// Every session in the page is recorded, in the window's format (machine/core/recording.h):
// the game's arguments, the page's calendar and zone as it gave them to the game, the
// probe answers, the game's two files as they were at the start, and every input at the
// machine time the devices took it in. The recording is kept in memory; the page offers
// it for download after each game and at the end (recorder.js), and
// `snarlwyrm-headless --replay` plays it again exactly.
#include <emscripten/em_js.h>
#include <emscripten/em_macros.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "machine/core/core.h"
#include "machine/core/dos_clock.h"
#include "machine/core/frame_hash_file.h"
#include "machine/core/recording.h"
#include "machine/core/session.h"
#include "machine/core/table_entries.h"
#include "machine/web/web.h"

// The page's side (recorder.js): a game has just ended, or the whole session.
EM_JS(void, page_recording_ready, (int session_ended), {
    if (Page.recordingReady) Page.recordingReady(session_ended ? true : false);
});
// Whether the page wants the screen's hash at every retrace (its tests do).
EM_JS(int, page_wants_frame_hashes, (), { return Page.wantsFrameHashes ? 1 : 0; });

namespace machine::web {
namespace {

namespace rec = core::recording;

struct Recording {
    char* text = nullptr;
    size_t size = 0;
    FILE* out = nullptr;
    std::unique_ptr<rec::Writer> writer;
    uint64_t batch_cycles = 0;
    bool batch_open = false;
    std::string start_table; // snarl.dat at the start
    bool start_table_present = false;
    TableReader read_table = nullptr;
    int start_date = 0;      // YYYYMMDD, the player's day at the start
    bool playing = false;    // the mouse set up for play: a game is on

    char* hashes_text = nullptr;
    size_t hashes_size = 0;
    core::FrameHashWriter hashes;
} r;

void close_batch() {
    if (!r.batch_open) return;
    r.writer->flush();
    r.batch_open = false;
}

void observed(const core::InputEvent& e) {
    if (!r.writer) return;
    if (r.batch_open && e.cycles != r.batch_cycles) close_batch();
    r.writer->event(e);
    r.batch_open = true;
    r.batch_cycles = e.cycles;
}


} // namespace

void start_recording(int argc, char** argv, TableReader read_table) {
    r.read_table = read_table;
    r.out = open_memstream(&r.text, &r.size);
    if (!r.out) return;
    rec::Header h = core::session::this_session(argc, argv);
    DosDate today = core::calendar_date(h.calendar_seconds + (h.has_zone ? h.zone_seconds : 0));
    r.start_date = today.year * 10000 + today.month * 100 + today.day;
    for (const rec::StoredFile& f : h.files) {
        if (f.name != "snarl.dat") continue;
        r.start_table = f.bytes;
        r.start_table_present = f.state == rec::StoredFile::State::content;
    }
    r.writer = std::make_unique<rec::Writer>(r.out);
    if (!r.writer->header(h)) {
        r.writer.reset();
        return;
    }
    std::fflush(r.out);
    core::set_input_observer(observed);
    start_frame_hashes();
}

void start_frame_hashes() {
    if (!page_wants_frame_hashes() || r.hashes.is_open()) return;
    FILE* out = open_memstream(&r.hashes_text, &r.hashes_size);
    if (out) r.hashes.open_stream(out);
}

void end_frame_hashes() {
    r.hashes.close(); // its text is then whole
}

void recording_at_retrace() {
    if (r.hashes.is_open()) r.hashes.at_retrace(core::retrace_index_at(core::now()));
}

void recording_mouse_mode(bool relative) {
    bool game_ended = r.playing && !relative;
    r.playing = relative;
    if (game_ended && r.writer) {
        close_batch();
        std::fflush(r.out);
        page_recording_ready(0);
    }
}

DosDate read_date() {
    DosDate today = core::host_date_now();
    if (r.writer) r.writer->date(core::now(), today);
    return today;
}

void end_recording(int status) {
    if (!r.writer) return;
    close_batch();
    r.writer->end(core::now(), status);
    std::fflush(r.out);
    core::set_input_observer(nullptr);
    r.writer.reset();
    end_frame_hashes();
    page_recording_ready(1);
}

} // namespace machine::web

extern "C" {

// The recording so far (whole once the session has ended), for the page: what has been
// let in up to now is in it.
EMSCRIPTEN_KEEPALIVE const char* snarl_recording() {
    using namespace machine::web;
    if (r.writer) {
        close_batch();
        std::fflush(r.out);
    }
    return r.text ? r.text : "";
}
EMSCRIPTEN_KEEPALIVE int snarl_recording_size() {
    return int(machine::web::r.size);
}
// The recording up to its last event written out, for a page that sends it in the middle
// of a session.
EMSCRIPTEN_KEEPALIVE void snarl_recording_flush() {
    auto& r = machine::web::r;
    if (!r.writer) return;
    machine::web::close_batch();
    std::fflush(r.out);
}
// The frame hashes, when the page asked for them.
EMSCRIPTEN_KEEPALIVE const char* snarl_frame_hashes() {
    return machine::web::r.hashes_text ? machine::web::r.hashes_text : "";
}
EMSCRIPTEN_KEEPALIVE int snarl_frame_hashes_size() {
    return int(machine::web::r.hashes_size);
}
// The player's day at the start, as YYYYMMDD, and the session's best score: the highest
// in the table now that was not there at the start (0 for none), for the file's name.
EMSCRIPTEN_KEEPALIVE int snarl_recording_date() {
    return machine::web::r.start_date;
}
EMSCRIPTEN_KEEPALIVE double snarl_recording_score() {
    auto& r = machine::web::r;
    if (!r.read_table) return 0;
    namespace rec = machine::core::recording;
    rec::StoredFile now = machine::core::session::game_file_here(*rec::game_file("snarl.dat"));
    bool present = now.state == rec::StoredFile::State::content;
    uint32_t best = 0;
    for (const auto& added : machine::core::entries_added(
             r.read_table(r.start_table, r.start_table_present), r.read_table(now.bytes, present)))
        best = std::max(best, added.entry.score);
    return double(best);
}

} // extern "C"
