// The system's services that are not files, on Linux and other POSIX systems.
#include "machine/core/host_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace machine::core::host_system {

bool local_date(int64_t seconds, LocalDate& date) {
    ::tzset(); // the zone as it is now, not as it was at the first date
    time_t t = time_t(seconds);
    struct tm parts {};
    if (::localtime_r(&t, &parts) == nullptr) return false;
    date = LocalDate{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday};
    return true;
}

std::FILE* open_output(const std::string& path, bool append) {
    return std::fopen(path.c_str(), append ? "ae" : "we");
}

std::FILE* open_own_output(const std::string& path, const char* magic, std::string& why) {
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0644);
    const std::string not_ours = "is there and is not a recording: it is left as it is";
    if (fd < 0 && errno == EEXIST) {
        // Something is there: only one of its kind may be written over.
        fd = ::open(path.c_str(), O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
        struct stat st;
        if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
            if (fd >= 0) ::close(fd);
            why = not_ours;
            return nullptr;
        }
        size_t length = std::strlen(magic);
        std::string start(length, '\0');
        ssize_t n = ::read(fd, start.data(), length);
        if (n != ssize_t(length) || start != magic || ::ftruncate(fd, 0) != 0 ||
            ::lseek(fd, 0, SEEK_SET) != 0) {
            ::close(fd);
            why = not_ours;
            return nullptr;
        }
        int flags = ::fcntl(fd, F_GETFL);
        if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
            ::close(fd);
            why = "cannot be written";
            return nullptr;
        }
    }
    if (fd < 0) {
        why = std::string("cannot be written (") + std::strerror(errno) + ")";
        return nullptr;
    }
    std::FILE* f = ::fdopen(fd, "w");
    if (!f) {
        ::close(fd);
        why = "cannot be written";
    }
    return f;
}

bool zone_offset(int64_t seconds, int& seconds_east) {
    time_t t = time_t(seconds);
    struct tm local {};
    if (!::localtime_r(&t, &local)) return false;
    seconds_east = int(local.tm_gmtoff);
    return true;
}

bool random_bytes(void* bytes, size_t count) {
    auto* p = static_cast<unsigned char*>(bytes);
    while (count > 0) {
        size_t n = count < 256 ? count : 256; // getentropy's most at once
        if (::getentropy(p, n) != 0) return false;
        p += n;
        count -= n;
    }
    return true;
}

namespace {
bool same_device(int a, int b) {
    struct stat sa, sb;
    return ::fstat(a, &sa) == 0 && ::fstat(b, &sb) == 0 && S_ISCHR(sa.st_mode) &&
           S_ISCHR(sb.st_mode) && sa.st_rdev == sb.st_rdev;
}
} // namespace

StandardStreams standard_streams() {
    return StandardStreams{::isatty(STDOUT_FILENO) == 1, ::isatty(STDERR_FILENO) == 1,
                           same_device(STDOUT_FILENO, STDERR_FILENO)};
}

int terminal_columns() {
    winsize size{};
    if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0) return 80;
    return size.ws_col;
}

bool terminal_obeys_escapes() {
    return ::isatty(STDOUT_FILENO) == 1;
}

QuietStandardError::QuietStandardError() {
    std::fflush(stderr);
    saved_ = ::dup(STDERR_FILENO);
    int null = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (saved_ >= 0 && null >= 0) ::dup2(null, STDERR_FILENO);
    if (null >= 0) ::close(null);
}

QuietStandardError::~QuietStandardError() {
    if (saved_ < 0) return;
    ::dup2(saved_, STDERR_FILENO);
    ::close(saved_);
}

double cpu_seconds() {
    rusage usage{};
    if (::getrusage(RUSAGE_SELF, &usage) != 0) return 0;
    auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

long peak_kilobytes() {
    rusage usage{};
    if (::getrusage(RUSAGE_SELF, &usage) != 0) return 0;
    return usage.ru_maxrss;
}

namespace {
void (*figures_asked)() = nullptr;
extern "C" void on_figure_request(int) {
    if (figures_asked) figures_asked();
}
} // namespace

char** utf8_arguments(int&, char** argv) {
    return argv; // the bytes the player gave, which the game takes for UTF-8
}

std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

bool listen_for_figure_requests(void (*asked)()) {
    figures_asked = asked;
    struct sigaction action {};
    action.sa_handler = on_figure_request;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGUSR1, &action, nullptr) == 0;
}

// A GPU is reached through a render node (or, with one maker's driver, its own control
// device); without one that this user may open, any OpenGL is drawn on the CPU.
bool graphics_device_present() {
    if (::access("/dev/nvidiactl", R_OK | W_OK) == 0) return true;
    DIR* dir = ::opendir("/dev/dri");
    if (!dir) return false;
    bool found = false;
    while (dirent* entry = ::readdir(dir)) {
        if (std::strncmp(entry->d_name, "renderD", 7) != 0) continue;
        std::string path = std::string("/dev/dri/") + entry->d_name;
        if (::access(path.c_str(), R_OK | W_OK) == 0) {
            found = true;
            break;
        }
    }
    ::closedir(dir);
    return found;
}

} // namespace machine::core::host_system
