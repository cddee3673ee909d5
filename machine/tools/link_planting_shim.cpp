// Another program's link, put in the table's place at the worst moment: loaded with
// LD_PRELOAD into a run of the game, it replaces "snarl.dat" with a link to
// SNARLWYRM_PLANT_LINK just before the game's first open of it, after every check a
// replay makes. Every open goes through as it would. For the tests only.
#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdlib>
#include <cstring>

namespace {

using OpenCall = int (*)(const char*, int, ...);

bool planted = false;

void plant(const char* path) {
    const char* to = std::getenv("SNARLWYRM_PLANT_LINK");
    const char* slash = std::strrchr(path, '/');
    if (planted || !to || std::strcmp(slash ? slash + 1 : path, "snarl.dat") != 0) return;
    planted = true;
    ::unlink(path);
    if (::symlink(to, path) != 0) std::abort();
}

mode_t mode_of(int flags, va_list args) {
    return (flags & O_CREAT) || (flags & O_TMPFILE) == O_TMPFILE ? mode_t(va_arg(args, int)) : 0;
}

} // namespace

extern "C" int open(const char* path, int flags, ...) {
    static OpenCall real = reinterpret_cast<OpenCall>(::dlsym(RTLD_NEXT, "open"));
    va_list args;
    va_start(args, flags);
    mode_t mode = mode_of(flags, args);
    va_end(args);
    plant(path);
    return real(path, flags, mode);
}

extern "C" int open64(const char* path, int flags, ...) {
    static OpenCall real = reinterpret_cast<OpenCall>(::dlsym(RTLD_NEXT, "open64"));
    va_list args;
    va_start(args, flags);
    mode_t mode = mode_of(flags, args);
    va_end(args);
    plant(path);
    return real(path, flags, mode);
}
