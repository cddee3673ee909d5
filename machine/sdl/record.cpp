// SNARLWYRM_RECORD=FILE: the session recorded as it goes, for the runner's --replay (and
// SNARLWYRM_FRAME_HASHES=FILE: the screen's hash at every retrace, to compare with it). The
// recording holds what the machine took in from the outside: the game's arguments, the
// calendar, the probe answers, the data files as they were at the start, and every
// event at the machine time it was let in.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "machine/core/core.h"
#include "machine/core/dos_clock.h"
#include "machine/core/frame_hash_file.h"
#include "machine/core/host_files.h"
#include "machine/core/host_system.h"
#include "machine/core/recording.h"
#include "machine/core/session.h"
#include "machine/core/terminal.h"
#include "machine/core/text.h"
#include "machine/host.h"
#include "machine/sdl/backend.h"

namespace machine::sdl {
namespace {

namespace rec = core::recording;

FILE* file = nullptr;
std::unique_ptr<rec::Writer> writer;
bool failure_reported = false;
// SNARLWYRM_FRAME_HASHES: the screen's hash at every retrace, as the runner's
// --frame-hashes writes it, for comparing a session with its replay.
core::FrameHashWriter frame_hashes;

// Whether `path` names one of the game's own files: by its last part, wherever it is,
// or as the same file as one here (through a link or a second name).
bool names_a_game_file(const char* path) {
    namespace files = core::host_files;
    const char* slash = std::strrchr(path, '/');
    const char* backslash = std::strrchr(path, '\\');
    if (backslash && (!slash || backslash > slash)) slash = backslash;
    const char* base = slash ? slash + 1 : path;
    for (const rec::GameFile& game : rec::game_files) {
        if (std::strcmp(base, game.name) == 0) return true;
        files::Failure why;
        int here = files::open(game.name, files::Access::read, files::Links::follow, why);
        if (here < 0) continue;
        bool same = files::still_named(here, path);
        files::close(here);
        if (same) return true;
    }
    return false;
}

// The recording's file: made new, or an earlier recording replaced; never anything else.
// nullptr with a message (and the game plays on unrecorded) otherwise.
FILE* open_recording(const char* path) {
    auto refuse = [&](const char* why) -> FILE* {
        core::terminal_message("snarlwyrm: SNARLWYRM_RECORD=%s %s; this game is not recorded\n",
                               core::shown(path).c_str(), why);
        return nullptr;
    };
    if (names_a_game_file(path)) return refuse("names one of the game's own files");
    std::string why;
    FILE* f = core::host_system::open_own_output(path, rec::first_line_start, why);
    if (!f) return refuse(why.c_str());
    return f;
}

void check_writes() {
    if (!writer || failure_reported || !writer->failed()) return;
    failure_reported = true;
    core::terminal_message("snarlwyrm: the recording could not be written on (%s)\n",
                           std::strerror(errno));
}

} // namespace

bool start_recording(int argc, char** argv) {
    const char* hashes = std::getenv("SNARLWYRM_FRAME_HASHES");
    if (hashes && *hashes && !frame_hashes.open(hashes)) {
        core::terminal_message("snarlwyrm: cannot write the frame hashes %s (%s)\n", hashes,
                               std::strerror(errno));
        return false;
    }
    const char* path = std::getenv("SNARLWYRM_RECORD");
    if (!path || !*path) return true;
    // The files as the game will find them, before the recording's own file is touched.
    rec::Header h = core::session::this_session(argc, argv);
    for (const rec::StoredFile& f : h.files) {
        if (f.state == rec::StoredFile::State::unreadable)
            core::terminal_message(
                "snarlwyrm: %s cannot be kept in the recording; it will not replay\n",
                f.name.c_str());
    }
    file = open_recording(path);
    if (!file) return true; // the game plays on, unrecorded
    writer = std::make_unique<rec::Writer>(file);
    if (!writer->header(h)) {
        core::terminal_message("snarlwyrm: cannot write the recording %s (%s)\n",
                               core::shown(path).c_str(), std::strerror(errno));
        writer.reset();
        std::fclose(file);
        file = nullptr;
    }
    return true;
}

void record(const core::InputEvent& event) {
    if (writer) writer->event(event);
}

void record_flush() {
    if (!writer) return;
    writer->flush();
    check_writes();
}

void frame_hash_at_retrace() {
    frame_hashes.at_retrace(core::retrace_index_at(host::clock_cycles()));
}

DosDate read_date() {
    DosDate today = core::host_date_now();
    if (writer) {
        writer->date(host::clock_cycles(), today);
        check_writes();
    }
    return today;
}

void end_recording(int status) {
    frame_hashes.close();
    if (!writer) return;
    writer->end(host::clock_cycles(), status);
    check_writes();
    writer.reset();
    std::fclose(file);
    file = nullptr;
}

} // namespace machine::sdl
