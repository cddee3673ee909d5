// SNARLWYRM_RECORD=FILE: the session recorded as it goes, for the runner's --replay (and
// SNARLWYRM_FRAME_HASHES=FILE: the screen's hash at every retrace, to compare with it). The
// recording holds what the machine took in from the outside: the game's arguments, the
// calendar, the probe answers, the data files as they were at the start, and every
// event at the machine time it was let in.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

#include "machine/core/core.h"
#include "machine/core/dos_clock.h"
#include "machine/core/frame_hash_file.h"
#include "machine/core/recording.h"
#include "machine/core/terminal.h"
#include "machine/host.h"
#include "machine/sdl/backend.h"
#include "snarlwyrm_version.h"

namespace machine::sdl {
namespace {

namespace rec = core::recording;

FILE* file = nullptr;
std::unique_ptr<rec::Writer> writer;
bool failure_reported = false;
// SNARLWYRM_FRAME_HASHES: the screen's hash at every retrace, as the runner's
// --frame-hashes writes it, for comparing a session with its replay.
core::FrameHashWriter frame_hashes;

// A data file as the game would find it in the current directory.
rec::StoredFile stored(const char* name) {
    rec::StoredFile f;
    f.name = name;
    struct stat st;
    if (::stat(name, &st) != 0) {
        f.state =
            errno == ENOENT ? rec::StoredFile::State::absent : rec::StoredFile::State::unreadable;
        return f;
    }
    f.state = rec::StoredFile::State::unreadable;
    if (!S_ISREG(st.st_mode) || size_t(st.st_size) > rec::largest_file) return f;
    int fd = ::open(name, O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return f;
    std::string bytes;
    char buffer[65536];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0 || (n < 0 && errno == EINTR)) {
        if (n > 0) bytes.append(buffer, size_t(n));
        if (bytes.size() > rec::largest_file) break;
    }
    ::close(fd);
    if (n < 0 || bytes.size() > rec::largest_file) return f;
    f.state = rec::StoredFile::State::content;
    f.bytes = std::move(bytes);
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
    file = std::fopen(path, "we");
    if (!file) {
        core::terminal_message("snarlwyrm: cannot write the recording %s (%s)\n", path,
                               std::strerror(errno));
        return false;
    }
    rec::Header h;
    h.game_version = SNARLWYRM_VERSION;
    for (int i = 1; i < argc; ++i)
        h.arguments.push_back(argv[i]);
    h.calendar_seconds = core::calendar_seconds();
    // The dates are the player's zone's: its distance from UTC now.
    time_t now = time_t(h.calendar_seconds);
    struct tm local {};
    if (::localtime_r(&now, &local)) {
        h.has_zone = true;
        h.zone_seconds = int(local.tm_gmtoff);
    }
    h.probes = core::probes();
    for (const char* name : {"SNARL14.PIC", "snarl.dat"}) {
        h.files.push_back(stored(name));
        if (h.files.back().state == rec::StoredFile::State::unreadable)
            core::terminal_message(
                "snarlwyrm: %s cannot be kept in the recording; it will not replay\n", name);
    }
    writer = std::make_unique<rec::Writer>(file);
    if (!writer->header(h)) {
        core::terminal_message("snarlwyrm: cannot write the recording %s (%s)\n", path,
                               std::strerror(errno));
        return false;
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
