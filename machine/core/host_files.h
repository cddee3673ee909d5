// The host's files, for the machine's own use: every open, read, write, lock and
// replacement of a file on the player's disk goes through here (the game's files under
// dos.cpp, the window's settings, the runner's scripts, recordings and replays). One
// implementation per kind of host, chosen by the build: host_files_posix.cpp, and a Win32
// one beside it. The whole-file calls at the end are built on the others, for every
// system alike, and the staged files' names and the tests' switches are every system's
// too (host_files.cpp; host_files_shared.h is what the implementations ask of it).
//
// What every implementation promises:
// - Only plain files are read or written. A pipe, a device or a folder in a file's place
//   is refused at once, never waited on or read from.
// - A file replaced is replaced in one step: a reader, a crash or a full disk finds the
//   old file or the new one whole, never a torn one. A replacement counts as done only
//   when its bytes and its name are on the disk.
// - A new file is made exclusively, under a name no other file has: never through a
//   link or over a file that was already there.
// - Where links are refused, a link in the file's place is not followed (ELOOP).
//
// Errors are the host's error numbers as <cerrno> names them, with words for a message.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace machine::core::host_files {

struct Failure {
    int error = 0;     // ENOENT, EACCES, ...; 0 when nothing failed
    std::string words; // the host's words for it, or ours ("Not a regular file")
};

enum class Links { follow, refuse };

// ---- Open files. A handle is a small number >= 0; -1 means failure.

enum class Access {
    read,       // an existing file
    write,      // an existing file, from its start; its bytes stay until written over
    create_new, // a new file; fails when the name is taken
};
// Opens a plain file without waiting. For writing, a read-only file (one nobody may
// write, whatever the host would allow this process) or one this process may not write
// is refused (EACCES, "Read-only file").
int open(const std::string& path, Access access, Links links, Failure& why);
// Bytes read (0 at the end), or -1 with `why`.
long read(int handle, void* buffer, size_t count, Failure& why);
// Bytes written, all of them unless the disk fails (`why` then says how: ENOSPC for a
// full disk, EIO for a failing one); -1 when none could be.
long write(int handle, const void* buffer, size_t count, Failure& why);
enum class From { start, current, end };
long seek(int handle, long offset, From from);
// Cuts the file at the current position.
bool truncate(int handle);
// The file's size now, or -1.
int64_t size(int handle);
// The file's bytes reach the disk. False when they may not have.
bool sync(int handle);
// Lets go of the handle and its lock; a file opened for writing is synced first. False
// when the bytes may not be on the disk.
bool close(int handle);

// A lock on an open file, let go when it is closed or the program ends, however it ends.
enum class LockMode { shared, exclusive };
enum class Locked {
    taken,
    busy,        // another program holds it: try again later
    unsupported, // the file system takes no such lock (some network disks)
};
Locked try_lock(int handle, LockMode mode);
// Whether `path` still names the open file (another program may have put a new file in
// its place since it was opened).
bool still_named(int handle, const std::string& path);

// The line of programs waiting to change a file that each change replaces. A lock on such
// a file lives with the old file: one that waited for it finds, once it has it, a new
// file under the name, whose lock a program saving again and again could take first each
// time, for ever. The line stands for the file's folder, which no change replaces: a
// program joins it before it waits for the file's lock and leaves it once it holds that
// lock on the file the name holds. So the one waiting for the file's lock is in the line,
// the one that changed the file last cannot come back to the file before it, and the
// file it waits on is replaced at most once more (by the program changing it now).
// `unsupported` where the host cannot keep such a line there.
struct Line {
    intptr_t handle = -1;
};
Locked try_join_line(const std::string& path, Line& line);
void leave_line(Line& line);

// ---- Names

enum class Kind { none, plain, link, folder, other };
// What is at `path`: a link is `link` where links are refused, else what it leads to
// (`none` for a link that leads nowhere). `other` also when it cannot be looked at.
Kind kind(const std::string& path, Links links);
bool remove(const std::string& path);

// ---- Replacements: a new file made whole beside the old one, then put in its place.

enum class Target {
    // The file `name` stands for at the end of its links, which stay links. The new
    // file takes the old one's owner and permissions. Refused where the old one is not a
    // plain file, is read-only or not writable by this process, or has other names too
    // (those would keep the old bytes): such a file can only be written in place.
    the_file,
    // The name itself, whatever it holds now: a link there is replaced, never followed.
    the_name,
};
struct Staged {
    int handle = -1;    // open for writing; write the new bytes through it
    std::string path;   // where the new file is while it is made
    std::string target; // the name it is to take
};
// Makes the new, empty file beside the target under a name no other file has (made
// exclusively, never through a link). False with `why` when it cannot be made so; with
// links refused, also where `name` is a link (ELOOP).
bool stage(const std::string& name, Target target, Staged& staged, Failure& why,
           Links links = Links::follow);
enum class Placed {
    no,          // nothing changed; the new file is gone
    yes,         // in place, and on the disk
    not_durable, // in place, but its folder could not be synced: a crash may undo it
};
// Puts a staged file in its target's place in one step, after syncing it, and closes
// it. With `only_where_none`, only where the target is not there (another program may
// have made one meanwhile: `no`, the other's kept).
Placed place(Staged& staged, bool only_where_none, Failure& why);
// Closes and removes a staged file that is not to be placed; false when it could not be
// removed.
bool discard(Staged& staged);
// Removes what a program killed in the middle of a save left of its staged files for
// `name` (this user's, at most `largest` bytes, held by no running program). Returns how
// many were removed. With links refused, only beside `name` itself.
int remove_leftovers(const std::string& name, int64_t largest, Links links = Links::follow);

// ---- Whole files (host_files.cpp)

// All the bytes of the plain file at `path`, at most `largest` of them: a longer one is
// refused (EFBIG) after reading no more than one byte past the bound, and one that
// comes back shorter than it was when it was opened (another program cut it meanwhile)
// is refused (EAGAIN).
bool read_whole(const std::string& path, size_t largest, std::string& bytes, Failure& why,
                Links links = Links::follow);
// The first `count` bytes of the plain file at `path` (all of a shorter one).
bool read_start(const std::string& path, size_t count, std::string& bytes, Failure& why,
                Links links = Links::follow);
// Replaces (or makes) the file at `path` with `bytes` in one step.
bool write_whole(const std::string& path, std::string_view bytes, Target target, Failure& why);
// Changes the file at `path` (at the end of its links) in one step, under an exclusive
// lock on it, so that programs changing it at once each keep the others' changes.
// `change` is given its bytes (nullptr where there is no file yet) and returns the new
// ones, or nothing to leave it as it is. A file there that cannot be read whole (as
// read_whole says) is never replaced; nor is one whose lock another program holds for
// more than `wait_ms` in all, which this waits for through the host
// (host::wait_for_other_program: a window keeps drawing and answering meanwhile). It
// waits in the file's line (try_join_line), so that each other program changing the file
// goes before it at most once. On a file system that takes no locks the change is made
// without one.
using Change = std::function<std::optional<std::string>(const std::string* old)>;
bool update_whole(const std::string& path, size_t largest, int wait_ms, const Change& change,
                  Failure& why);

// ---- The names of staged files (host_files.cpp), for the implementations

// A staged file's name for the file named `base` in the same folder, with six letters or
// digits of its own: hidden, and with the game's mark in it, so that no person's file
// has such a name (".snarl.dat.snarlwyrm-k3j9az.tmp"). Only names made so are ever
// taken for leftovers.
std::string staged_name(const std::string& base, const std::string& letters);
bool is_staged_name(const std::string& name, const std::string& base);

// ---- For the tests

// The next folder sync fails as a failing disk's does.
void fail_next_folder_sync();
// Every lock fails with this error (0: as the host does); ENOLCK is a file system that
// takes no locks.
void fail_locks_with(int error);
// The next `count` writes fail with this error, writing nothing (ENOSPC: a full disk,
// EIO: a failing one).
void fail_writes_with(int count, int error);
// Called in `place` with the new file whole and synced beside the old one, just before
// the rename that gives it the old one's name, on every way there: `aside` where the old
// file has stepped aside to a name of its own first (Windows, where a program holds it
// open). A test that ends the program there finds the old file or the new. nullptr: none.
void hold_before_naming(void (*hold)(bool aside));
void reset();

} // namespace machine::core::host_files
