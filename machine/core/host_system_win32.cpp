// The system's services that are not files, on Windows.
#include "machine/core/host_system.h"

#include <windows.h>
#include <bcrypt.h>
#include <fcntl.h>
#include <io.h>
#include <psapi.h>

#include <cstdio>
#include <ctime>

namespace machine::core::host_system {

bool local_date(int64_t seconds, LocalDate& date) {
    ::_tzset(); // the zone as it is now, not as it was at the first date
    __time64_t t = seconds;
    struct tm parts {};
    if (::_localtime64_s(&parts, &t) != 0) return false;
    date = LocalDate{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday};
    return true;
}

bool random_bytes(void* bytes, size_t count) {
    return BCRYPT_SUCCESS(::BCryptGenRandom(nullptr, static_cast<PUCHAR>(bytes), ULONG(count),
                                            BCRYPT_USE_SYSTEM_PREFERRED_RNG));
}

namespace {

bool is_console(DWORD which) {
    DWORD mode = 0;
    HANDLE h = ::GetStdHandle(which);
    return h && h != INVALID_HANDLE_VALUE && ::GetConsoleMode(h, &mode);
}

bool has_handle(DWORD which) {
    HANDLE h = ::GetStdHandle(which);
    return h && h != INVALID_HANDLE_VALUE;
}

// A windowed program starts without standard streams, even when it was started from a
// console: it writes to the console that started it, if any, once it joins that console.
// Streams given to it (a file or a pipe) are kept as they are.
void join_parent_console() {
    bool out = has_handle(STD_OUTPUT_HANDLE), error = has_handle(STD_ERROR_HANDLE);
    if ((out && error) || !::AttachConsole(ATTACH_PARENT_PROCESS)) return;
    if (!out && std::freopen("CONOUT$", "w", stdout)) std::setvbuf(stdout, nullptr, _IONBF, 0);
    if (!error && std::freopen("CONOUT$", "w", stderr)) std::setvbuf(stderr, nullptr, _IONBF, 0);
}

} // namespace

StandardStreams standard_streams() {
    join_parent_console();
    bool out = is_console(STD_OUTPUT_HANDLE), error = is_console(STD_ERROR_HANDLE);
    // The text is UTF-8, as on the other systems' terminals.
    if (out || error) ::SetConsoleOutputCP(CP_UTF8);
    // Both streams on a console are on the same one: a process has one console at most.
    return StandardStreams{out, error, out && error};
}

int terminal_columns() {
    CONSOLE_SCREEN_BUFFER_INFO info{};
    if (!::GetConsoleScreenBufferInfo(::GetStdHandle(STD_OUTPUT_HANDLE), &info)) return 80;
    int columns = info.srWindow.Right - info.srWindow.Left + 1;
    return columns > 0 ? columns : 80;
}

bool terminal_obeys_escapes() {
    // A console shows the colour sequences as colours once asked to (Windows 10 on);
    // an older one would print them.
    HANDLE out = ::GetStdHandle(STD_OUTPUT_HANDLE);
    DWORD mode = 0;
    if (!out || out == INVALID_HANDLE_VALUE || !::GetConsoleMode(out, &mode)) return false;
    return (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) ||
           ::SetConsoleMode(out, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
}

QuietStandardError::QuietStandardError() {
    std::fflush(stderr);
    saved_ = ::_dup(_fileno(stderr));
    int null = ::_open("NUL", _O_WRONLY | _O_NOINHERIT);
    if (saved_ >= 0 && null >= 0) ::_dup2(null, _fileno(stderr));
    if (null >= 0) ::_close(null);
}

QuietStandardError::~QuietStandardError() {
    if (saved_ < 0) return;
    std::fflush(stderr);
    ::_dup2(saved_, _fileno(stderr));
    ::_close(saved_);
}

double cpu_seconds() {
    FILETIME created, ended, kernel, user;
    if (!::GetProcessTimes(::GetCurrentProcess(), &created, &ended, &kernel, &user)) return 0;
    auto seconds = [](const FILETIME& t) { // in units of 100 ns
        return double((uint64_t(t.dwHighDateTime) << 32) | t.dwLowDateTime) / 1e7;
    };
    return seconds(kernel) + seconds(user);
}

long peak_kilobytes() {
    PROCESS_MEMORY_COUNTERS counters{};
    if (!::GetProcessMemoryInfo(::GetCurrentProcess(), &counters, sizeof counters)) return 0;
    return long(counters.PeakWorkingSetSize / 1024);
}

bool listen_for_figure_requests(void (*)()) {
    return false; // Windows has no signal for another program to send
}

bool graphics_device_present() {
    // Every Windows has a Direct3D device (its own software one at the least), which
    // SDL's renderer reaches; what it draws on is Direct3D's choice.
    return true;
}

} // namespace machine::core::host_system
