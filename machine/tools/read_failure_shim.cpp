// A disk that fails: loaded with LD_PRELOAD into a run of the game, it makes reads of
// "snarl.dat" fail with an I/O error from byte SNARLWYRM_READ_FAILS_AT on (0: the first
// read), as a bad sector would; with SNARLWYRM_WRITES_FAIL set, every write of the table
// or of a file made to replace it fails so; with SNARLWYRM_LOCKS_FAIL set, every lock
// fails as on a file system that takes none (ENOLCK). Every other call goes through. For
// the tests only.
#include <dlfcn.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

using ReadCall = ssize_t (*)(int, void*, size_t);

ReadCall real_read() {
    static ReadCall call = reinterpret_cast<ReadCall>(::dlsym(RTLD_NEXT, "read"));
    return call;
}

// The last part of the name an open file has.
bool name_of(int fd, char (&path)[4096], const char*& base) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = ::readlink(link, path, sizeof path - 1);
    if (n <= 0) return false;
    path[n] = 0;
    const char* slash = std::strrchr(path, '/');
    base = slash ? slash + 1 : path;
    return true;
}

bool is_the_table(int fd) {
    char path[4096];
    const char* base;
    return name_of(fd, path, base) && std::strcmp(base, "snarl.dat") == 0;
}

// The table, or a file made to take its place: any name with the table's in it.
bool is_the_table_or_its_replacement(int fd) {
    char path[4096];
    const char* base;
    return name_of(fd, path, base) && std::strstr(base, "snarl.dat") != nullptr;
}

// How much of a read of `count` bytes goes through; -1 when it fails here.
long allowed(int fd, size_t count) {
    const char* at = std::getenv("SNARLWYRM_READ_FAILS_AT");
    if (!at || !is_the_table(fd)) return long(count);
    off_t from = ::lseek(fd, 0, SEEK_CUR);
    off_t fails_at = off_t(std::atol(at));
    if (from < 0 || from >= fails_at) return -1;
    return long(std::min<off_t>(off_t(count), fails_at - from));
}

} // namespace

extern "C" ssize_t read(int fd, void* buffer, size_t count) {
    long n = allowed(fd, count);
    if (n < 0) {
        errno = EIO;
        return -1;
    }
    return real_read()(fd, buffer, size_t(n));
}

extern "C" ssize_t __read_chk(int fd, void* buffer, size_t count, size_t) {
    return read(fd, buffer, count);
}

using WriteCall = ssize_t (*)(int, const void*, size_t);

extern "C" ssize_t write(int fd, const void* buffer, size_t count) {
    static WriteCall real = reinterpret_cast<WriteCall>(::dlsym(RTLD_NEXT, "write"));
    if (std::getenv("SNARLWYRM_WRITES_FAIL") && is_the_table_or_its_replacement(fd)) {
        errno = EIO;
        return -1;
    }
    return real(fd, buffer, count);
}

using FlockCall = int (*)(int, int);

extern "C" int flock(int fd, int operation) {
    static FlockCall real = reinterpret_cast<FlockCall>(::dlsym(RTLD_NEXT, "flock"));
    if (std::getenv("SNARLWYRM_LOCKS_FAIL")) {
        errno = ENOLCK;
        return -1;
    }
    return real(fd, operation);
}
