// DOS: files in the current directory, standard output and error, memory, the date,
// the end of the process. Files go straight to the host's file system, or to a file set
// in memory while one is in use (memory_files.h).
#include "machine/dos.h"

#include <fcntl.h>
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

namespace machine {
namespace {

bool echo_to_terminal = true;
int allocation_failure_in = 0;
bool folder_sync_fails = false;

bool files_in_memory() {
    return core::memory_files::active();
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

} // namespace

namespace core {
void set_terminal_echo(bool echo) {
    echo_to_terminal = echo;
}
bool terminal_echo() {
    return echo_to_terminal;
}
void dos_reset() {
    echo_to_terminal = true;
    allocation_failure_in = 0;
    folder_sync_fails = false;
    // The handles of a program that ended are let go; a replacement it did not put in
    // place stays where it is, as after a process killed part-way.
    for (const Replacement& r : replacements)
        ::close(r.handle);
    replacements.clear();
}
void fail_allocation_in(int nth) {
    allocation_failure_in = nth;
}
void fail_next_folder_sync() {
    folder_sync_fails = true;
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
    if (files_in_memory()) return core::memory_files::open(name, mode);
    if (!plain_name(name)) return -1;
    // Without waiting: a pipe would hold an open for reading until something writes to it.
    int flags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    flags |= mode == OpenMode::read    ? O_RDONLY
             : mode == OpenMode::write ? O_WRONLY
                                       : O_WRONLY | O_CREAT | O_EXCL;
    int fd = ::open(name, flags, 0644);
    if (fd < 0) return -1;
    struct stat st;
    bool fits = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode); // DOS opens no folders or pipes
    if (fits && mode == OpenMode::write) fits = !read_only(st);
    if (fits) fits = ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) == 0;
    if (!fits) {
        ::close(fd);
        return -1;
    }
    return fd;
}

long dos_read(int handle, void* buffer, size_t count) {
    core::service();
    if (files_in_memory()) return core::memory_files::read(handle, buffer, count);
    ssize_t n;
    do
        n = ::read(handle, buffer, count);
    while (n < 0 && errno == EINTR);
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
    if (flags >= 0 && (flags & O_ACCMODE) != O_RDONLY) ok = ::fsync(handle) == 0;
    return ::close(handle) == 0 && ok;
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

bool dos_replace_with(int handle) {
    core::service();
    if (files_in_memory()) return core::memory_files::replace_with(handle);
    Replacement* r = replacement(handle);
    if (!r) return false;
    Replacement placing = *r;
    forget(handle);
    bool ok = ::fsync(handle) == 0;
    ok = ::close(handle) == 0 && ok;
    if (ok) ok = ::rename(placing.path.c_str(), placing.target.c_str()) == 0;
    if (!ok) {
        ::unlink(placing.path.c_str());
        return false;
    }
    return sync_folder_of(placing.target);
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
    return core::calendar_today();
}

uint32_t dos_time_seconds() {
    core::service();
    return uint32_t(core::calendar_seconds());
}

} // namespace machine
