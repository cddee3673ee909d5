// DOS: files in the current directory, standard output and error, memory, the date,
// the end of the process. Files go straight to the host's file system, or to a file set
// in memory while one is in use (memory_files.h).
#include "machine/dos.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "machine/console.h"
#include "machine/core/core.h"
#include "machine/core/dos_clock.h"
#include "machine/core/memory_files.h"
#include "machine/core/terminal.h"
#include "machine/host.h"

namespace machine {
namespace {

bool echo_to_terminal = true;
int allocation_failure_in = 0;
bool folder_sync_fails = false;
int locks_fail_with = 0; // a file system that takes no locks, for the tests

bool files_in_memory() {
    return core::memory_files::active();
}

// Why the last open or read failed: the host's error number and its words.
int last_error = 0;
std::string last_error_words;
void failed_with(int error, const char* words = nullptr) {
    last_error = error;
    last_error_words = words ? words : std::strerror(error);
}

// Bytes reach the disk before a save counts as done. A fuzzing build, which saves
// thousands of tables a second into a scratch folder, is built without.
#ifdef SNARLWYRM_NO_FSYNC
constexpr bool make_durable = false;
#else
constexpr bool make_durable = true;
#endif
bool sync_file(int fd) {
    return !make_durable || ::fsync(fd) == 0;
}

// A name for a file of the current directory only: no directories, no devices.
bool plain_name(const char* name) {
    if (!name || !*name || std::strlen(name) > 64) return false;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
    for (const char* p = name; *p; ++p) {
        if (*p == '/' || *p == '\\' || *p == ':') return false;
    }
    return true;
}

// A file nobody may write is read-only, which DOS never writes; of the others, the host
// says whether this process may write it.
bool read_only(const struct stat& st) {
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}
bool may_write(const std::string& path, const struct stat& st) {
    return !read_only(st) && ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

// The file a name stands for at the end of its links (it need not exist yet). False when
// the links go round in a circle or cannot be read.
bool final_path(const char* name, std::string& path) {
    path = name;
    for (int links = 0; links < 40; ++links) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT;
        if (!S_ISLNK(st.st_mode)) return true;
        char text[4096];
        ssize_t n = ::readlink(path.c_str(), text, sizeof text);
        if (n <= 0 || size_t(n) == sizeof text) return false;
        std::string to(text, size_t(n));
        size_t slash = path.rfind('/');
        path = to[0] == '/' || slash == std::string::npos ? to : path.substr(0, slash + 1) + to;
    }
    return false;
}

// Six letters or digits, for a name that no other file is likely to have; the exclusive
// create makes sure, and another try is made with new ones when the name is taken.
std::string unique_letters() {
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    static uint64_t tries = 0;
    uint64_t n = 0;
    if (::getentropy(&n, sizeof n) != 0) {
        timespec t{};
        ::clock_gettime(CLOCK_REALTIME, &t);
        n = (uint64_t(t.tv_nsec) ^ uint64_t(::getpid()) << 32) * 0x9E3779B97F4A7C15u + ++tries;
    }
    std::string s;
    for (int i = 0; i < 6; ++i, n /= sizeof letters - 1)
        s += letters[n % (sizeof letters - 1)];
    return s;
}

// A replacement file while it is open: where it is, and the file it is to replace.
struct Replacement {
    int handle;
    std::string path;
    std::string target;
};
std::vector<Replacement> replacements;

Replacement* replacement(int handle) {
    for (Replacement& r : replacements)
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

// Makes a new name durable: the folder that holds it goes to the disk too. False when it
// could not (a folder this process may not open, an error of the disk); a file system
// that cannot sync a folder at all (EINVAL) keeps its names as it does.
bool sync_folder_of(const std::string& path) {
    if (!make_durable) return true;
    size_t slash = path.rfind('/');
    std::string folder = slash == std::string::npos ? "."
                         : slash == 0               ? "/"
                                                    : path.substr(0, slash);
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return false;
    bool ok = (::fsync(dir) == 0 || errno == EINVAL) && !folder_sync_fails;
    folder_sync_fails = false;
    ::close(dir);
    return ok;
}

std::string folder_of(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// A lock on an open file, let go when the file is closed or the program ends.
bool lock(int fd, LockMode mode, bool wait) {
    int op = (mode == LockMode::exclusive ? LOCK_EX : LOCK_SH) | (wait ? 0 : LOCK_NB);
    if (locks_fail_with) {
        errno = locks_fail_with;
        return false;
    }
    int r;
    do
        r = ::flock(fd, op);
    while (r != 0 && errno == EINTR);
    return r == 0;
}

// The handles open under dos_open_locked.
std::vector<int> locked_handles;
int open_locked(const char* name, LockMode mode);
int lock_named_file(const char* name, LockMode mode);

// A save holds the lock for a few milliseconds; one held for this long is held by a
// program that has stopped in the middle (a program ended lets go at once).
constexpr int lock_wait_ms = 10000;

bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

namespace core {
void set_terminal_echo(bool echo) {
    echo_to_terminal = echo;
}
void dos_reset() {
    echo_to_terminal = true;
    allocation_failure_in = 0;
    folder_sync_fails = false;
    locks_fail_with = 0;
    // The handles of a program that ended are let go; a replacement it did not put in
    // place stays where it is, as after a process killed part-way.
    for (const Replacement& r : replacements)
        ::close(r.handle);
    replacements.clear();
    for (int handle : locked_handles) // and their locks with them
        ::close(handle);
    locked_handles.clear();
}
void fail_allocation_in(int nth) {
    allocation_failure_in = nth;
}
void fail_next_folder_sync() {
    folder_sync_fails = true;
}
void fail_locks_with(int error) {
    locks_fail_with = error;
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
        if (handle < 0) failed_with(ENOENT); // a recording's files: there or not
        return handle;
    }
    if (!plain_name(name)) return -1;
    // Without waiting: a pipe would hold an open for reading until something writes to it.
    int flags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    flags |= mode == OpenMode::read    ? O_RDONLY
             : mode == OpenMode::write ? O_WRONLY
                                       : O_WRONLY | O_CREAT | O_EXCL;
    int fd = ::open(name, flags, 0644);
    if (fd < 0) {
        failed_with(errno);
        return -1;
    }
    struct stat st;
    bool fits = ::fstat(fd, &st) == 0;
    if (!fits) failed_with(errno);
    if (fits && !S_ISREG(st.st_mode)) { // DOS opens no folders or pipes
        fits = false;
        if (S_ISDIR(st.st_mode))
            failed_with(EISDIR);
        else
            failed_with(EINVAL, "Not a regular file");
    }
    if (fits && mode == OpenMode::write && read_only(st)) {
        fits = false;
        failed_with(EACCES, "Read-only file");
    }
    if (fits && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
        fits = false;
        failed_with(errno);
    }
    if (!fits) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool dos_error_not_found() {
    return last_error == ENOENT;
}

const char* dos_error_text() {
    return last_error_words.c_str();
}

int dos_open_locked(const char* name, LockMode mode) {
    if (files_in_memory()) return dos_open(name, OpenMode::read); // one program's alone
    int fd = open_locked(name, mode);
    if (fd >= 0) locked_handles.push_back(fd);
    return fd;
}

namespace {

int open_locked(const char* name, LockMode mode) {
    // First the copies of the program that the host's locks do not reach (a browser's
    // other tabs).
    host::shared_files_held(mode == LockMode::exclusive);
    int fd = lock_named_file(name, mode);
    if (fd < 0) host::shared_files_released();
    return fd;
}

int lock_named_file(const char* name, LockMode mode) {
    for (int waited_ms = 0;;) {
        int fd = dos_open(name, OpenMode::read);
        if (fd < 0) return -1;
        // Another program's save may be putting a new file in this one's place: the lock
        // is the one on the file that has the name once the lock is had.
        bool locked = false;
        while (!(locked = lock(fd, mode, false)) && errno == EWOULDBLOCK &&
               waited_ms < lock_wait_ms) {
            ::usleep(1000);
            ++waited_ms;
        }
        // A file system that takes no such lock (an NFS home folder takes a shared one
        // only, some none at all): the file is read and saved as before there were locks.
        if (!locked && errno != EWOULDBLOCK) return fd;
        if (!locked) {
            int error = errno;
            failed_with(error, error == EWOULDBLOCK ? "Held by another program for too long"
                                                    : nullptr);
            ::close(fd);
            return -1;
        }
        struct stat held, named;
        if (::fstat(fd, &held) == 0 && ::stat(name, &named) == 0 && same_file(held, named))
            return fd;
        ::close(fd); // replaced meanwhile: the new file's lock, then
    }
}

} // namespace

long dos_read(int handle, void* buffer, size_t count) {
    core::service();
    if (files_in_memory()) return core::memory_files::read(handle, buffer, count);
    ssize_t n;
    do
        n = ::read(handle, buffer, count);
    while (n < 0 && errno == EINTR);
    if (n < 0) failed_with(errno);
    return n;
}

long dos_write(int handle, const void* buffer, size_t count) {
    core::service();
    if (files_in_memory()) return core::memory_files::write(handle, buffer, count);
    size_t done = 0;
    while (done < count) {
        ssize_t n = ::write(handle, static_cast<const char*>(buffer) + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return done ? long(done) : -1;
        done += size_t(n);
    }
    return long(done);
}

long dos_seek(int handle, long offset, SeekFrom from) {
    core::service();
    if (files_in_memory()) return core::memory_files::seek(handle, offset, from);
    int whence = from == SeekFrom::start     ? SEEK_SET
                 : from == SeekFrom::current ? SEEK_CUR
                                             : SEEK_END;
    return long(::lseek(handle, offset, whence));
}

bool dos_truncate(int handle) {
    core::service();
    if (files_in_memory()) return core::memory_files::truncate(handle);
    off_t at = ::lseek(handle, 0, SEEK_CUR);
    return at >= 0 && ::ftruncate(handle, at) == 0;
}

bool dos_close(int handle) {
    core::service();
    if (files_in_memory()) return core::memory_files::close(handle);
    if (Replacement* r = replacement(handle)) { // never put in place: it goes
        std::string path = r->path;
        forget(handle);
        ::close(handle);
        return ::unlink(path.c_str()) == 0;
    }
    int flags = ::fcntl(handle, F_GETFL);
    bool ok = true;
    if (flags >= 0 && (flags & O_ACCMODE) != O_RDONLY) ok = sync_file(handle);
    ok = ::close(handle) == 0 && ok;
    for (size_t i = 0; i < locked_handles.size(); ++i) {
        if (locked_handles[i] == handle) { // its lock goes with it
            locked_handles.erase(locked_handles.begin() + long(i));
            host::shared_files_released();
            break;
        }
    }
    return ok;
}

bool dos_delete_file(const char* name) {
    core::service();
    if (files_in_memory()) return core::memory_files::remove(name);
    return plain_name(name) && ::unlink(name) == 0;
}

int dos_create_replacement(const char* name) {
    core::service();
    if (files_in_memory()) return core::memory_files::create_replacement(name);
    std::string target;
    if (!plain_name(name) || !final_path(name, target)) return -1;
    struct stat old;
    bool exists = ::stat(target.c_str(), &old) == 0;
    if (!exists && errno != ENOENT) return -1;
    // A file with other names would keep its old bytes under them: it is only written
    // over in place.
    if (exists && (!S_ISREG(old.st_mode) || !may_write(target, old) || old.st_nlink != 1))
        return -1;
    size_t slash = target.rfind('/');
    std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    std::string base = target.substr(folder.size());
    if (base.empty()) return -1;
    for (int tries = 0; tries < 100; ++tries) {
        // Made new here, never through a link or over a file someone else holds.
        std::string path = folder + base + "-" + unique_letters() + ".tmp";
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        exists ? 0600 : 0644);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) return -1;
        // Held while it is ours, so that another program's clearing of replacements
        // left over from a crash passes it by.
        lock(fd, LockMode::exclusive, false);
        // The old file's owner first (that clears the set-id bits), then its permissions.
        struct stat made;
        bool same = !exists || (::fstat(fd, &made) == 0 &&
                                ((made.st_uid == old.st_uid && made.st_gid == old.st_gid) ||
                                 ::fchown(fd, old.st_uid, old.st_gid) == 0) &&
                                ::fchmod(fd, old.st_mode & 07777) == 0);
        if (!same) {
            ::close(fd);
            ::unlink(path.c_str());
            return -1;
        }
        replacements.push_back(Replacement{fd, path, target});
        return fd;
    }
    return -1;
}

namespace {

// Puts a replacement in its place: over the old file, or only where there is none.
bool place(int handle, bool only_where_none) {
    Replacement* r = replacement(handle);
    if (!r) return false;
    Replacement placing = *r;
    forget(handle);
    bool ok = sync_file(handle);
    if (ok && !only_where_none) {
        ok = ::rename(placing.path.c_str(), placing.target.c_str()) == 0;
    } else if (ok) {
        // A second name that fails where the name is taken; where the file system has no
        // second names, a look first and then the rename.
        if (::link(placing.path.c_str(), placing.target.c_str()) == 0) {
            ::unlink(placing.path.c_str());
        } else if (errno == EEXIST) {
            ok = false;
        } else {
            struct stat st;
            ok = ::lstat(placing.target.c_str(), &st) != 0 && errno == ENOENT &&
                 ::rename(placing.path.c_str(), placing.target.c_str()) == 0;
        }
    }
    ok = ::close(handle) == 0 && ok; // after the rename: the lock is held until it is done
    if (!ok) {
        ::unlink(placing.path.c_str());
        return false;
    }
    // A first file that took the place is there, its bytes on the disk, whether or not the
    // folder could follow: saying "not placed" would have the caller take it for another
    // game's file and save its own entry into it a second time.
    return sync_folder_of(placing.target) || only_where_none;
}

} // namespace

bool dos_replace_with(int handle) {
    core::service();
    if (files_in_memory()) return core::memory_files::replace_with(handle);
    return place(handle, false);
}

bool dos_place_new(int handle) {
    core::service();
    if (files_in_memory()) return core::memory_files::replace_with(handle);
    return place(handle, true);
}

int dos_remove_stale_replacements(const char* name, long largest) {
    core::service();
    if (files_in_memory()) return 0;
    std::string target;
    if (!plain_name(name) || !final_path(name, target)) return 0;
    std::string folder = folder_of(target);
    std::string base = target.substr(folder.size()) + "-";
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return 0;
    int removed = 0;
    while (dirent* entry = ::readdir(dir)) {
        // The names dos_create_replacement gives: the file's, a dash, six letters or
        // digits, ".tmp".
        std::string n = entry->d_name;
        if (n.size() != base.size() + 10 || n.compare(0, base.size(), base) != 0 ||
            n.compare(n.size() - 4, 4, ".tmp") != 0)
            continue;
        bool letters = true;
        for (size_t i = base.size(); i < base.size() + 6; ++i)
            letters = letters && ((n[i] >= 'a' && n[i] <= 'z') || (n[i] >= '0' && n[i] <= '9'));
        if (!letters) continue;
        std::string path = folder + n;
        int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat held, named;
        // Only a plain file of ours, as large as a replacement gets, that nobody holds.
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == ::geteuid() &&
            held.st_size <= largest && lock(fd, LockMode::exclusive, false) &&
            ::lstat(path.c_str(), &named) == 0 && same_file(held, named) &&
            ::unlink(path.c_str()) == 0)
            ++removed;
        ::close(fd);
    }
    ::closedir(dir);
    return removed;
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
