// DOS: files in the current directory, standard output and error, memory, the date,
// the end of the process. Files go to the host's (host_files.h), or to a file set in
// memory while one is in use (memory_files.h).
#include "machine/dos.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include "machine/console.h"
#include "machine/core/core.h"
#include "machine/core/dos_clock.h"
#include "machine/core/host_files.h"
#include "machine/core/memory_files.h"
#include "machine/core/terminal.h"
#include "machine/host.h"

namespace machine {
namespace {

namespace files = core::host_files;

core::SavePause save_pause = core::SavePause::none;

// A test's moment in a save: said, then held until the program is ended from outside.
[[noreturn]] void hold_save(const char* step) {
    std::fprintf(stderr, "paused in the save: %s\n", step);
    std::fflush(stderr);
    for (;;)
        std::this_thread::sleep_for(std::chrono::hours(1));
}

bool echo_to_terminal = true;
files::Links links = files::Links::follow;
int allocation_failure_in = 0;

bool files_in_memory() {
    return core::memory_files::active();
}

// Why the last open or read failed: the host's error number and its words.
files::Failure last_failure;
void failed_with(const files::Failure& why) {
    last_failure = why;
}
// Whether the last file put in place has its name on the disk.
bool placed_durably = true;

// The player's share of the disk used up; a system without quotas has no such error.
#ifdef EDQUOT
constexpr int quota_used_up = EDQUOT;
#else
constexpr int quota_used_up = ENOSPC;
#endif

// A name for a file of the current directory only: no directories, no devices.
bool plain_name(const char* name) {
    if (!name || !*name || std::strlen(name) > 64) return false;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
    for (const char* p = name; *p; ++p) {
        if (*p == '/' || *p == '\\' || *p == ':') return false;
    }
    return true;
}

// The replacement files while they are open, by handle.
std::vector<files::Staged> replacements;

files::Staged* replacement(int handle) {
    for (files::Staged& r : replacements)
        if (r.handle == handle) return &r;
    return nullptr;
}
void forget(int handle) {
    for (size_t i = 0; i < replacements.size(); ++i) {
        if (replacements[i].handle == handle) {
            replacements.erase(replacements.begin() + long(i));
            return;
        }
    }
}

// The handles open under dos_open_locked, and whether each holds its lock.
struct LockedHandle {
    int handle;
    bool locked;
};
std::vector<LockedHandle> locked_handles;
int open_locked(const char* name, LockMode mode, bool& locked);
int lock_named_file(const char* name, LockMode mode, bool& locked_here);

// A program that has ended lets go at once.
constexpr int lock_wait_ms = dos_lock_wait_ms;

} // namespace

namespace core {
void set_terminal_echo(bool echo) {
    echo_to_terminal = echo;
}
void dos_reset() {
    echo_to_terminal = true;
    links = files::Links::follow;
    last_failure = {};
    placed_durably = true;
    allocation_failure_in = 0;
    files::reset();
    // The handles of a program that ended are let go; a replacement it did not put in
    // place stays where it is, as after a process killed part-way.
    for (const files::Staged& r : replacements)
        files::close(r.handle);
    replacements.clear();
    for (const LockedHandle& h : locked_handles) // and their locks with them
        files::close(h.handle);
    locked_handles.clear();
}
void dos_refuse_links() {
    links = files::Links::refuse;
}
void fail_allocation_in(int nth) {
    allocation_failure_in = nth;
}
void fail_next_folder_sync() {
    files::fail_next_folder_sync();
}
void fail_locks_with(int error) {
    files::fail_locks_with(error);
}
void pause_saves_at(SavePause step) {
    save_pause = step;
    void (*hold)(bool) = [](bool aside) {
        if (aside == (save_pause == SavePause::aside)) hold_save(aside ? "aside" : "naming");
    };
    files::hold_before_naming(step == SavePause::naming || step == SavePause::aside ? hold : nullptr);
}
} // namespace core

void dos_exit(int status) {
    throw ProgramExit{status & 0xFF};
}

void dos_write_standard(int handle, const char* bytes, size_t count) {
    core::service();
    if (handle == stderr_handle) {
        core::terminal().write(2, std::string_view(bytes, count));
        return;
    }
    console_write(bytes, count);
    if (echo_to_terminal) core::terminal().write(1, std::string_view(bytes, count));
}

int dos_open(const char* name, OpenMode mode) {
    core::service();
    if (files_in_memory()) {
        int handle = core::memory_files::open(name, mode);
        if (handle < 0) failed_with({ENOENT, std::strerror(ENOENT)}); // there or not
        return handle;
    }
    if (!plain_name(name)) return -1;
    files::Access access = mode == OpenMode::read    ? files::Access::read
                           : mode == OpenMode::write ? files::Access::write
                                                     : files::Access::create_new;
    files::Failure why;
    int handle = files::open(name, access, links, why);
    if (handle < 0) failed_with(why);
    return handle;
}

bool dos_error_not_found() {
    return last_failure.error == ENOENT;
}

bool dos_error_no_room() {
    return last_failure.error == ENOSPC || last_failure.error == quota_used_up;
}

const char* dos_error_text() {
    return last_failure.words.c_str();
}

int dos_open_locked(const char* name, LockMode mode) {
    if (files_in_memory()) return dos_open(name, OpenMode::read); // one program's alone
    bool locked = true;
    int fd = open_locked(name, mode, locked);
    if (fd >= 0) locked_handles.push_back({fd, locked});
    return fd;
}

bool dos_locked(int handle) {
    for (const LockedHandle& h : locked_handles)
        if (h.handle == handle) return h.locked;
    return files_in_memory();
}

namespace {

int open_locked(const char* name, LockMode mode, bool& locked) {
    // First the copies of the program that the host's locks do not reach (a browser's
    // other tabs).
    std::string why;
    if (!host::shared_files_held(mode == LockMode::exclusive, why)) {
        failed_with({EWOULDBLOCK, why});
        return -1;
    }
    int fd = lock_named_file(name, mode, locked);
    if (fd < 0) host::shared_files_released(why);
    return fd;
}

int lock_named_file(const char* name, LockMode mode, bool& locked_here) {
    files::LockMode how =
        mode == LockMode::exclusive ? files::LockMode::exclusive : files::LockMode::shared;
    for (int waited_ms = 0;;) {
        int fd = dos_open(name, OpenMode::read);
        if (fd < 0) return -1;
        // Another program's save may be putting a new file in this one's place: the lock
        // is the one on the file that has the name once the lock is had.
        files::Locked locked;
        while ((locked = files::try_lock(fd, how)) == files::Locked::busy &&
               waited_ms < lock_wait_ms) {
            host::wait_for_other_program(1); // the window drawn and answering meanwhile
            ++waited_ms;
        }
        // A file system that takes no such lock (an NFS home folder takes a shared one
        // only, some none at all): the file is read and saved as before there were locks.
        locked_here = locked != files::Locked::unsupported;
        if (!locked_here) return fd;
        if (locked == files::Locked::busy) {
            failed_with({EWOULDBLOCK, "Held by another program for too long"});
            files::close(fd);
            return -1;
        }
        if (files::still_named(fd, name)) return fd;
        files::close(fd); // replaced meanwhile: the new file's lock, then
    }
}

} // namespace

long dos_read(int handle, void* buffer, size_t count) {
    core::service();
    if (files_in_memory()) return core::memory_files::read(handle, buffer, count);
    files::Failure why;
    long n = files::read(handle, buffer, count, why);
    if (n < 0) failed_with(why);
    return n;
}

long dos_write(int handle, const void* buffer, size_t count) {
    core::service();
    if (files_in_memory()) return core::memory_files::write(handle, buffer, count);
    files::Failure why;
    if (save_pause == core::SavePause::writing && count > 1) {
        size_t half = count / 2;
        if (files::write(handle, buffer, half, why) == long(half)) hold_save("writing");
    }
    long n = files::write(handle, buffer, count, why);
    if (n < long(count)) failed_with(why);
    return n;
}

long dos_seek(int handle, long offset, SeekFrom from) {
    core::service();
    if (files_in_memory()) return core::memory_files::seek(handle, offset, from);
    return files::seek(handle, offset,
                       from == SeekFrom::start     ? files::From::start
                       : from == SeekFrom::current ? files::From::current
                                                   : files::From::end);
}

bool dos_truncate(int handle) {
    core::service();
    if (files_in_memory()) return core::memory_files::truncate(handle);
    return files::truncate(handle);
}

bool dos_close(int handle) {
    core::service();
    if (files_in_memory()) return core::memory_files::close(handle);
    if (files::Staged* r = replacement(handle)) { // never put in place: it goes
        files::Staged staged = *r;
        forget(handle);
        return files::discard(staged);
    }
    bool ok = files::close(handle) || (failed_with({EIO, std::strerror(EIO)}), false);
    for (size_t i = 0; i < locked_handles.size(); ++i) {
        if (locked_handles[i].handle == handle) { // its lock goes with it
            locked_handles.erase(locked_handles.begin() + long(i));
            std::string why;
            if (!host::shared_files_released(why)) {
                failed_with({EIO, why});
                ok = false;
            }
            break;
        }
    }
    return ok;
}

bool dos_delete_file(const char* name) {
    core::service();
    if (files_in_memory()) return core::memory_files::remove(name);
    return plain_name(name) && files::remove(name);
}

int dos_create_replacement(const char* name) {
    core::service();
    if (files_in_memory()) return core::memory_files::create_replacement(name);
    if (!plain_name(name)) return -1;
    files::Staged staged;
    files::Failure why;
    if (!files::stage(name, files::Target::the_file, staged, why, links)) {
        failed_with(why);
        return -1;
    }
    replacements.push_back(staged);
    return staged.handle;
}

namespace {

// Puts a replacement in its place: over the old file, or only where there is none.
files::Placed place(int handle, bool only_where_none) {
    files::Staged* r = replacement(handle);
    if (!r) return files::Placed::no;
    files::Staged staged = *r;
    forget(handle);
    files::Failure why;
    if (save_pause == core::SavePause::written) hold_save("written");
    files::Placed placed = files::place(staged, only_where_none, why);
    if (save_pause == core::SavePause::placed && placed != files::Placed::no) hold_save("placed");
    if (placed != files::Placed::yes) failed_with(why);
    placed_durably = placed != files::Placed::not_durable;
    return placed;
}

} // namespace

bool dos_replace_with(int handle) {
    core::service();
    placed_durably = true;
    if (files_in_memory()) return core::memory_files::replace_with(handle);
    return place(handle, false) == files::Placed::yes;
}

bool dos_place_new(int handle) {
    core::service();
    placed_durably = true;
    if (files_in_memory()) return core::memory_files::replace_with(handle);
    // A first file that took the place is there, its bytes on the disk, whether or not the
    // folder could follow: saying "not placed" would have the caller take it for another
    // game's file and save its own entry into it a second time.
    return place(handle, true) != files::Placed::no;
}

bool dos_placed_durably() {
    return placed_durably;
}

int dos_remove_stale_replacements(const char* name, long largest) {
    core::service();
    if (files_in_memory() || !plain_name(name)) return 0;
    return files::remove_leftovers(name, largest, links);
}

void* dos_allocate(size_t bytes) {
    if (allocation_failure_in > 0 && --allocation_failure_in == 0) return nullptr;
    return std::malloc(bytes ? bytes : 1);
}

void dos_free(void* block) {
    std::free(block);
}

DosDate dos_get_date() {
    core::service();
    return core::date_now();
}

uint32_t dos_time_seconds() {
    core::service();
    return uint32_t(core::calendar_seconds());
}

} // namespace machine
