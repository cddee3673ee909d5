// DOS services: files in the current directory, standard output and error, memory,
// the date and calendar time, the end of the process. Implemented in machine/core/dos.cpp.
#pragma once
#include <cstddef>
#include <cstdint>

namespace machine {

// The process ends with this status (0..255, DOS keeps the low byte: -47 gives 209).
struct ProgramExit {
    int status;
};
// The user closed the window. Thrown once from an input or wait call; afterwards waits
// return at once and input reads as idle, so the shutdown order runs promptly.
struct WindowClosed {};

[[noreturn]] void dos_exit(int status);

// Handle 1 is standard output (the text screen), 2 standard error.
constexpr int stdout_handle = 1;
constexpr int stderr_handle = 2;
void dos_write_standard(int handle, const char* bytes, size_t count);

// Files named without a path, in the current directory, raw bytes. -1 on failure. Only
// regular files open, and an open never waits: a pipe or a device in a file's place is
// refused at once.
enum class OpenMode {
    read,       // an existing file, for reading
    write,      // an existing file, for writing from its start; its bytes stay until written over
    create_new, // a new file, for writing; fails when the name is taken
};
// A read-only file (one nobody may write) is not opened for writing, as DOS will not,
// whatever the host would allow; nor is one this process may not write.
int dos_open(const char* name, OpenMode mode);
long dos_read(int handle, void* buffer, size_t count);
// Why the last file call that failed did so: whether nothing of that name was there at
// all, whether the disk (or the player's share of it) had no room, and the system's own
// words for what went wrong.
bool dos_error_not_found();
bool dos_error_no_room();
const char* dos_error_text();
long dos_write(int handle, const void* buffer, size_t count);
enum class SeekFrom { start, current, end };
long dos_seek(int handle, long offset, SeekFrom from);
// Cuts the file at the current position, as DOS's write of no bytes does.
bool dos_truncate(int handle);
// Returns false when the data could not be made durable (the write is then incomplete).
bool dos_close(int handle);
bool dos_delete_file(const char* name);

// An existing file opened for reading under a lock that lasts until its handle is
// closed: shared among readers, exclusive to one writer. The handle is the file that the
// name stands for once the lock is had (a file put in its place meanwhile is locked
// instead). Waits while another program holds the lock, but not for ever; a program
// that ends, however it ends, lets go of its locks; while it waits, a window is still
// drawn and answers. -1 when the file cannot be opened (dos_error_* say why) or the lock
// cannot be had. Closing the handle is false when what was saved under the lock could
// not be stored (a page's storage full).
enum class LockMode { shared, exclusive };
int dos_open_locked(const char* name, LockMode mode);
// How long (in waits of a millisecond) another program's lock is waited for: a save holds
// it for a few, so one held this long is held by a program that has stopped in the middle.
// The page waits as long for another tab's hold.
constexpr int dos_lock_wait_ms = 10000;
// Whether a handle of dos_open_locked holds its lock: false on a file system that takes
// no locks, where games saving at the same moment may lose each other's entries.
bool dos_locked(int handle);

// A new, empty file to take the place of `name` in one step. It is made beside the file
// that `name` stands for (at the end of its links), under a name no other file has, and
// takes that file's permissions and owner. -1 when it cannot be made so, and when `name`
// holds something that is not a regular file, a read-only file, a file this process may
// not write or a file with other names too. Closing its handle with dos_close removes it.
int dos_create_replacement(const char* name);
// Puts a replacement in the place of its file in one step once its bytes are on the
// disk, and closes its handle. False when that cannot be done: the replacement is then
// removed and the old file is as it was. False too when the new file took the place but
// the folder could not be brought to the disk, so that the change may not survive a
// crash: the file there is then the new one. dos_error_* say why.
bool dos_replace_with(int handle);
// The same for a file that was not there: false, with the replacement removed, when
// another file has taken the name in the meantime. True once it has taken the place,
// even where the folder could not be brought to the disk (dos_placed_durably says so).
bool dos_place_new(int handle);
// Whether the file the last dos_replace_with or dos_place_new put in place is on the disk
// under its name: false where the folder could not be brought to the disk, so that a
// crash may undo the change (dos_error_* say why).
bool dos_placed_durably();
// Removes the replacements for `name` (of at most `largest` bytes, this user's) that no
// running program holds: those left by a program that ended part-way through a save.
// Returns how many were removed.
int dos_remove_stale_replacements(const char* name, long largest);

// Memory blocks; nullptr when none can be had.
void* dos_allocate(size_t bytes);
void dos_free(void* block);

struct DosDate {
    uint16_t year; // 1980..
    uint8_t month; // 1..12
    uint8_t day;   // 1..31
};
DosDate dos_get_date();
// Calendar time in whole seconds since 1970.
uint32_t dos_time_seconds();

} // namespace machine
