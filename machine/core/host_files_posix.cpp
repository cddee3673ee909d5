// The host's files on a POSIX system (Linux, the BSDs, macOS, and the page's Emscripten).
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>

#include "machine/core/host_files.h"
#include "machine/core/host_files_shared.h"

namespace machine::core::host_files {
namespace {

// Bytes reach the disk before a save counts as done. A fuzzing build, which saves
// thousands of tables a second into a scratch folder, is built without.
#ifdef SNARLWYRM_NO_FSYNC
constexpr bool make_durable = false;
#else
constexpr bool make_durable = true;
#endif

bool failed(Failure& why, int error, const char* words = nullptr) {
    why.error = error;
    why.words = words ? words : std::strerror(error);
    return false;
}

bool sync_fd(int fd) {
    return !make_durable || ::fsync(fd) == 0;
}

// A file nobody may write is read-only, which DOS never writes; of the others, the host
// says whether this process may write it.
bool read_only(const struct stat& st) {
    return (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}
bool may_write(const std::string& path, const struct stat& st) {
    return !read_only(st) && ::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0;
}

bool same_file(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

std::string folder_of(const std::string& path) {
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

// The file a name stands for at the end of its links (it need not exist yet). False when
// the links go round in a circle or cannot be read.
bool final_path(const std::string& name, std::string& path) {
    path = name;
    for (int links = 0; links < 40; ++links) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0) return errno == ENOENT;
        if (!S_ISLNK(st.st_mode)) return true;
        char text[4096];
        ssize_t n = ::readlink(path.c_str(), text, sizeof text);
        if (n <= 0 || size_t(n) == sizeof text) return false;
        std::string to(text, size_t(n));
        path = to[0] == '/' ? to : folder_of(path) + to;
    }
    errno = ELOOP;
    return false;
}

// Six letters or digits, for a name that no other file is likely to have; the exclusive
// create makes sure, and another try is made with new ones when the name is taken.
std::string unique_letters() {
    static uint64_t tries = 0;
    uint64_t n = 0;
    if (::getentropy(&n, sizeof n) != 0) {
        timespec t{};
        ::clock_gettime(CLOCK_REALTIME, &t);
        n = (uint64_t(t.tv_nsec) ^ uint64_t(::getpid()) << 32) * 0x9E3779B97F4A7C15u + ++tries;
    }
    return shared::letters_of(n);
}

// Makes a new name durable: the folder that holds it goes to the disk too. False when it
// could not (a folder this process may not open, an error of the disk); a file system
// that cannot sync a folder at all (EINVAL) keeps its names as it does.
bool sync_folder_of(const std::string& path) {
    if (!make_durable) return true;
    std::string folder = folder_of(path);
    if (folder.empty()) folder = ".";
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return false;
    bool fails = shared::folder_sync_fails_now();
    bool ok = (::fsync(dir) == 0 || errno == EINVAL) && !fails;
    ::close(dir);
    return ok;
}

bool lock_fd(int fd, LockMode mode, bool wait) {
    if (int error = shared::lock_error()) {
        errno = error;
        return false;
    }
    int op = (mode == LockMode::exclusive ? LOCK_EX : LOCK_SH) | (wait ? 0 : LOCK_NB);
    int r;
    do
        r = ::flock(fd, op);
    while (r != 0 && errno == EINTR);
    return r == 0;
}

} // namespace

int open(const std::string& path, Access access, Links links, Failure& why) {
    // Without waiting: a pipe would hold an open for reading until something writes to it.
    int flags = O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (links == Links::refuse ? O_NOFOLLOW : 0);
    flags |= access == Access::read    ? O_RDONLY
             : access == Access::write ? O_WRONLY
                                       : O_WRONLY | O_CREAT | O_EXCL;
    int fd = ::open(path.c_str(), flags, 0644);
    if (fd < 0) return failed(why, errno), -1;
    struct stat st;
    bool fits = ::fstat(fd, &st) == 0 || failed(why, errno);
    if (fits && !S_ISREG(st.st_mode))
        fits =
            S_ISDIR(st.st_mode) ? failed(why, EISDIR) : failed(why, EINVAL, "Not a regular file");
    if (fits && access == Access::write && read_only(st))
        fits = failed(why, EACCES, "Read-only file");
    if (fits && ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0)
        fits = failed(why, errno);
    if (!fits) {
        ::close(fd);
        return -1;
    }
    return fd;
}

long read(int handle, void* buffer, size_t count, Failure& why) {
    ssize_t n;
    do
        n = ::read(handle, buffer, count);
    while (n < 0 && errno == EINTR);
    if (n < 0) failed(why, errno);
    return long(n);
}

long write(int handle, const void* buffer, size_t count, Failure& why) {
    if (int error = 0; shared::write_fails_now(error)) {
        errno = error;
        return failed(why, error), -1;
    }
    size_t done = 0;
    while (done < count) {
        ssize_t n = ::write(handle, static_cast<const char*>(buffer) + done, count - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            failed(why, n < 0 ? errno : EIO);
            errno = why.error;
            return done ? long(done) : -1;
        }
        done += size_t(n);
    }
    return long(done);
}

long seek(int handle, long offset, From from) {
    int whence = from == From::start ? SEEK_SET : from == From::current ? SEEK_CUR : SEEK_END;
    return long(::lseek(handle, offset, whence));
}

bool truncate(int handle) {
    off_t at = ::lseek(handle, 0, SEEK_CUR);
    return at >= 0 && ::ftruncate(handle, at) == 0;
}

int64_t size(int handle) {
    struct stat st;
    return ::fstat(handle, &st) == 0 ? int64_t(st.st_size) : -1;
}

bool sync(int handle) {
    return sync_fd(handle);
}

bool close(int handle) {
    int flags = ::fcntl(handle, F_GETFL);
    bool ok = true;
    if (flags >= 0 && (flags & O_ACCMODE) != O_RDONLY) ok = sync_fd(handle);
    return ::close(handle) == 0 && ok;
}

Locked try_lock(int handle, LockMode mode) {
    if (lock_fd(handle, mode, false)) return Locked::taken;
    return errno == EWOULDBLOCK ? Locked::busy : Locked::unsupported;
}

bool still_named(int handle, const std::string& path) {
    struct stat held, named;
    return ::fstat(handle, &held) == 0 && ::stat(path.c_str(), &named) == 0 &&
           same_file(held, named);
}

Locked try_join_line(const std::string& path, Line& line) {
    leave_line(line);
    // The folder at the end of the name's links: the one the file's changes happen in.
    std::string target;
    if (!final_path(path, target)) return Locked::unsupported;
    std::string folder = folder_of(target);
    int dir = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return Locked::unsupported;
    if (lock_fd(dir, LockMode::exclusive, false)) {
        line.handle = dir;
        return Locked::taken;
    }
    Locked why = errno == EWOULDBLOCK ? Locked::busy : Locked::unsupported;
    ::close(dir);
    return why;
}

void leave_line(Line& line) {
    if (line.handle >= 0) ::close(int(line.handle));
    line.handle = -1;
}

Kind kind(const std::string& path, Links links) {
    struct stat st;
    int r = links == Links::refuse ? ::lstat(path.c_str(), &st) : ::stat(path.c_str(), &st);
    if (r != 0) return errno == ENOENT ? Kind::none : Kind::other;
    if (S_ISLNK(st.st_mode)) return Kind::link;
    if (S_ISREG(st.st_mode)) return Kind::plain;
    if (S_ISDIR(st.st_mode)) return Kind::folder;
    return Kind::other;
}

bool remove(const std::string& path) {
    return ::unlink(path.c_str()) == 0;
}

bool stage(const std::string& name, Target target, Staged& staged, Failure& why, Links links) {
    staged = Staged{};
    std::string to = name;
    if (links == Links::refuse && target == Target::the_file && kind(name, links) == Kind::link)
        return failed(why, ELOOP);
    if (target == Target::the_file && !final_path(name, to)) return failed(why, errno);
    struct stat old;
    bool keep = target == Target::the_file;
    bool exists = keep && ::stat(to.c_str(), &old) == 0;
    if (keep && !exists && errno != ENOENT) return failed(why, errno);
    // A file with other names would keep its old bytes under them: it is only written
    // over in place.
    if (exists && !S_ISREG(old.st_mode)) return failed(why, EINVAL, "Not a regular file");
    if (exists && !may_write(to, old)) return failed(why, EACCES, "Read-only file");
    if (exists && old.st_nlink != 1) return failed(why, EMLINK, "The file has other names");
    std::string folder = folder_of(to);
    std::string base = to.substr(folder.size());
    if (base.empty()) return failed(why, EISDIR);
    for (int tries = 0; tries < 100; ++tries) {
        // Made new here, never through a link or over a file someone else holds.
        std::string path = folder + staged_name(base, unique_letters());
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                        exists ? 0600 : 0644);
        if (fd < 0 && errno == EEXIST) continue;
        if (fd < 0) return failed(why, errno);
        // Held while it is ours, so that another program's clearing of leftovers passes
        // it by. That program may have taken it for one in the moment before the lock:
        // then it is its to remove, and another name is made.
        bool held = lock_fd(fd, LockMode::exclusive, false);
        struct stat mine, named;
        if ((!held && errno == EWOULDBLOCK) ||
            (held && (::fstat(fd, &mine) != 0 || ::lstat(path.c_str(), &named) != 0 ||
                      !same_file(mine, named)))) {
            ::close(fd);
            continue;
        }
        // The old file's owner first (that clears the set-id bits), then its permissions.
        struct stat made;
        bool same = !exists || (::fstat(fd, &made) == 0 &&
                                ((made.st_uid == old.st_uid && made.st_gid == old.st_gid) ||
                                 ::fchown(fd, old.st_uid, old.st_gid) == 0) &&
                                ::fchmod(fd, old.st_mode & 07777) == 0);
        if (!same) {
            failed(why, errno);
            ::close(fd);
            ::unlink(path.c_str());
            return false;
        }
        staged = Staged{fd, path, to};
        return true;
    }
    return failed(why, EEXIST);
}

Placed place(Staged& staged, bool only_where_none, Failure& why) {
    Staged s = staged;
    staged = Staged{};
    bool ok = sync_fd(s.handle) || failed(why, errno);
    if (ok) shared::before_naming(false);
    if (ok && !only_where_none) {
        ok = ::rename(s.path.c_str(), s.target.c_str()) == 0 || failed(why, errno);
    } else if (ok) {
        // A second name that fails where the name is taken; where the file system has no
        // second names, a look first and then the rename.
        if (::link(s.path.c_str(), s.target.c_str()) == 0) {
            ::unlink(s.path.c_str());
        } else if (errno == EEXIST) {
            ok = failed(why, EEXIST);
        } else {
            struct stat st;
            ok = (::lstat(s.target.c_str(), &st) != 0 && errno == ENOENT) ? true
                                                                          : failed(why, EEXIST);
            ok = ok && (::rename(s.path.c_str(), s.target.c_str()) == 0 || failed(why, errno));
        }
    }
    // After the rename: the lock is held until it is done.
    ok = (::close(s.handle) == 0 || failed(why, errno)) && ok;
    if (!ok) {
        ::unlink(s.path.c_str());
        return Placed::no;
    }
    if (sync_folder_of(s.target)) return Placed::yes;
    failed(why, EIO, "The folder could not be synced");
    return Placed::not_durable;
}

bool discard(Staged& staged) {
    bool removed = false;
    if (staged.handle >= 0) {
        ::close(staged.handle);
        removed = ::unlink(staged.path.c_str()) == 0;
    }
    staged = Staged{};
    return removed;
}

int remove_leftovers(const std::string& name, int64_t largest, Links links) {
    std::string target = name;
    if (links == Links::follow && !final_path(name, target)) return 0;
    std::string folder = folder_of(target);
    std::string base = target.substr(folder.size());
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return 0;
    int removed = 0;
    while (dirent* entry = ::readdir(dir)) {
        std::string n = entry->d_name;
        if (!is_staged_name(n, base)) continue;
        std::string path = folder + n;
        int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat held, named;
        // Only a plain file of ours, as large as a staged one gets, that nobody holds.
        if (::fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && held.st_uid == ::geteuid() &&
            held.st_size <= largest && lock_fd(fd, LockMode::exclusive, false) &&
            ::lstat(path.c_str(), &named) == 0 && same_file(held, named) &&
            ::unlink(path.c_str()) == 0)
            ++removed;
        ::close(fd);
    }
    ::closedir(dir);
    return removed;
}

} // namespace machine::core::host_files
