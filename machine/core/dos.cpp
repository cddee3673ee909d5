// DOS: files in the current directory, standard output and error, memory, the date,
// the end of the process. Files go straight to the host's file system.
#include "machine/dos.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "machine/console.h"
#include "machine/core/core.h"
#include "machine/core/dos_clock.h"
#include "machine/core/terminal.h"

namespace machine {
namespace {

bool echo_to_terminal = true;
int allocation_failure_in = 0;

// A name for a file of the current directory only: no directories, no devices.
bool plain_name(const char* name) {
    if (!name || !*name || std::strlen(name) > 64) return false;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) return false;
    for (const char* p = name; *p; ++p) {
        if (*p == '/' || *p == '\\' || *p == ':') return false;
    }
    return true;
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
}
void fail_allocation_in(int nth) {
    allocation_failure_in = nth;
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
    if (!plain_name(name)) return -1;
    int fd = mode == OpenMode::read ? ::open(name, O_RDONLY | O_CLOEXEC)
                                    : ::open(name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) { // DOS opens no directories
        ::close(fd);
        return -1;
    }
    return fd;
}

long dos_read(int handle, void* buffer, size_t count) {
    core::service();
    ssize_t n;
    do
        n = ::read(handle, buffer, count);
    while (n < 0 && errno == EINTR);
    return n;
}

long dos_write(int handle, const void* buffer, size_t count) {
    core::service();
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
    int whence = from == SeekFrom::start     ? SEEK_SET
                 : from == SeekFrom::current ? SEEK_CUR
                                             : SEEK_END;
    return long(::lseek(handle, offset, whence));
}

bool dos_close(int handle) {
    core::service();
    int flags = ::fcntl(handle, F_GETFL);
    bool ok = true;
    if (flags >= 0 && (flags & O_ACCMODE) != O_RDONLY) ok = ::fsync(handle) == 0;
    return ::close(handle) == 0 && ok;
}

bool dos_replace_file(const char* source, const char* target) {
    core::service();
    if (!plain_name(source) || !plain_name(target)) return false;
    // A read-only file is not replaced, as DOS refuses to delete it.
    struct stat st;
    if (::stat(target, &st) == 0 && (!S_ISREG(st.st_mode) || !(st.st_mode & S_IWUSR))) return false;
    if (::rename(source, target) != 0) return false;
    int dir = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) { // make the new name durable too
        ::fsync(dir);
        ::close(dir);
    }
    return true;
}

bool dos_delete_file(const char* name) {
    core::service();
    return plain_name(name) && ::unlink(name) == 0;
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
    return core::calendar_date(core::calendar_seconds());
}

uint32_t dos_time_seconds() {
    core::service();
    return uint32_t(core::calendar_seconds());
}

} // namespace machine
