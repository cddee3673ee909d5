// A disk that fails: loaded with LD_PRELOAD into a run of the game, it makes reads of
// "snarl.dat" fail with an I/O error from byte SNARLWYRM_READ_FAILS_AT on (0: the first
// read), as a bad sector would. Every other read goes through. For the tests only.
#include <dlfcn.h>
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

bool is_the_table(int fd) {
    char link[64], path[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    ssize_t n = ::readlink(link, path, sizeof path - 1);
    if (n <= 0) return false;
    path[n] = 0;
    const char* slash = std::strrchr(path, '/');
    return std::strcmp(slash ? slash + 1 : path, "snarl.dat") == 0;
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
