// SNARLWYRM_RECORD=FILE: the session recorded as it goes, for the runner's --replay (and
// SNARLWYRM_FRAME_HASHES=FILE: the screen's hash at every retrace, to compare with it). The
// recording holds what the machine took in from the outside: the game's arguments, the
// calendar, the probe answers, the data files as they were at the start, and every
// event at the machine time it was let in.
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

#include "machine/core/core.h"
#include "machine/core/dos_clock.h"
#include "machine/core/frame_hash_file.h"
#include "machine/core/host_files.h"
#include "machine/core/host_system.h"
#include "machine/core/recording.h"
#include "machine/core/session.h"
#include "machine/core/table_entries.h"
#include "machine/core/terminal.h"
#include "machine/core/text.h"
#include "machine/front/settings.h"
#include "machine/host.h"
#include "machine/sdl/pads.h"
#include "machine/sdl/places.h"
#include "machine/sdl/recording.h"
#include "machine/sdl/session_recordings.h"

namespace machine::sdl {
namespace {

namespace rec = core::recording;

FILE* file = nullptr;
std::unique_ptr<rec::Writer> writer;
bool failure_reported = false;
// SNARLWYRM_FRAME_HASHES: the screen's hash at every retrace, as the runner's
// --frame-hashes writes it, for comparing a session with its replay.
core::FrameHashWriter frame_hashes;

// The window's own recording of this session, where SNARLWYRM_RECORD names none.
struct Own {
    std::string folder, name; // "" when there is none
    int keep = 0;
    TableReader read_table = nullptr;
    std::string start_table;
    bool start_table_present = false;
} own;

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

// A new file's path among the window's own recordings, "" for none (none kept, no folder).
std::string own_recording_path() {
    own.keep = settings_before_start().recordings_kept;
    own.folder = places::recordings_folder();
    if (own.keep <= 0 || own.folder.empty()) return "";
    std::error_code ec;
    std::filesystem::create_directories(session_recordings::as_path(own.folder), ec);
    if (ec) {
        core::terminal_message("snarlwyrm: cannot make %s (%s); this session is not kept\n",
                               core::shown(own.folder).c_str(), ec.message().c_str());
        return "";
    }
    // The player's time now: the zone's distance from UTC added, read as UTC.
    std::time_t now = std::time(nullptr);
    int east = 0;
    if (!core::host_system::zone_offset(int64_t(now), east)) east = 0;
    std::time_t shifted = now + east;
    std::tm local = *std::gmtime(&shifted);
    std::string name = session_recordings::playing_name(local);
    auto taken = [&](const std::string& n) {
        return std::filesystem::exists(session_recordings::as_path(own.folder + "/" + n), ec);
    };
    for (int n = 2; taken(name) && n < 100; ++n)
        name = session_recordings::playing_name(local).insert(27, "-" + std::to_string(n));
    own.name = name;
    return own.folder + "/" + name;
}

// The best score the session entered into the table it began with (0 for none).
uint32_t best_score_entered() {
    if (!own.read_table) return 0;
    std::string now;
    core::host_files::Failure why;
    bool present =
        core::host_files::read_start("snarl.dat", rec::game_file("snarl.dat")->largest, now, why);
    uint32_t best = 0;
    for (const auto& added :
         core::entries_added(own.read_table(own.start_table, own.start_table_present),
                             own.read_table(now, present)))
        best = std::max(best, added.entry.score);
    return best;
}

// The session's recording named by its best score; the oldest beyond those kept go.
void finish_own_recording() {
    if (own.name.empty()) return;
    std::error_code ec;
    std::string ended = session_recordings::ended_name(own.name, best_score_entered());
    std::filesystem::rename(session_recordings::as_path(own.folder + "/" + own.name),
                            session_recordings::as_path(own.folder + "/" + ended), ec);
    session_recordings::prune(own.folder, own.keep);
    own.name.clear();
}

} // namespace

bool start_recording(int argc, char** argv, TableReader read_table) {
    std::string hashes = core::host_system::environment("SNARLWYRM_FRAME_HASHES");
    if (!hashes.empty() && !frame_hashes.open(hashes.c_str())) {
        core::terminal_message("snarlwyrm: cannot write the frame hashes %s (%s)\n", hashes.c_str(),
                               std::strerror(errno));
        return false;
    }
    std::string recording = core::host_system::environment("SNARLWYRM_RECORD");
    const char* path = recording.c_str();
    std::string own_path;
    if (recording.empty()) {
        own_path = own_recording_path();
        if (own_path.empty()) return true;
        path = own_path.c_str();
        own.read_table = read_table;
    }
    // The files as the game will find them, before the recording's own file is touched.
    rec::Header h = core::session::this_session(argc, argv);
    for (const rec::StoredFile& f : h.files) {
        if (f.state == rec::StoredFile::State::unreadable)
            core::terminal_message(
                "snarlwyrm: %s cannot be kept in the recording; it will not replay\n",
                f.name.c_str());
    }
    for (const rec::StoredFile& f : h.files)
        if (f.name == "snarl.dat") {
            own.start_table_present = f.state == rec::StoredFile::State::content;
            own.start_table = f.bytes;
        }
    file = open_recording(path);
    if (!file) {
        own.name.clear();
        return true; // the game plays on, unrecorded
    }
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
    finish_own_recording();
}

} // namespace machine::sdl
