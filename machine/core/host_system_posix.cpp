// The system's services that are not files, on Linux and other POSIX systems.
#include "machine/core/host_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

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
