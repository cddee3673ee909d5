// The system's services that are not files, on Windows.
#include "machine/core/host_system.h"

#include <windows.h>
#include <bcrypt.h>
#include <shellapi.h>
#include <fcntl.h>
#include <io.h>
#include <psapi.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <share.h>
#include <ctime>
#include <string>
#include <vector>

namespace machine::core::host_system {

bool local_date(int64_t seconds, LocalDate& date) {
    ::_tzset(); // the zone as it is now, not as it was at the first date
    __time64_t t = seconds;
    struct tm parts {};
    if (::_localtime64_s(&parts, &t) != 0) return false;
    date = LocalDate{parts.tm_year + 1900, parts.tm_mon + 1, parts.tm_mday};
    return true;
}

namespace {
std::string narrow(const wchar_t* text);
} // namespace

char** utf8_arguments(int& argc, char** argv) {
    int count = 0;
    LPWSTR* wide_arguments = ::CommandLineToArgvW(::GetCommandLineW(), &count);
    if (!wide_arguments) return argv;
    static std::vector<std::string> texts;
    static std::vector<char*> pointers;
    texts.clear();
    for (int i = 0; i < count; ++i)
        texts.push_back(narrow(wide_arguments[i]));
    ::LocalFree(wide_arguments);
    pointers.clear();
    for (std::string& text : texts)
        pointers.push_back(text.data());
    pointers.push_back(nullptr);
    argc = count;
    return pointers.data();
}

namespace {
std::wstring wide(const std::string& path);
std::string narrow(const wchar_t* text) {
    int n = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string s(size_t(n > 0 ? n - 1 : 0), '\0');
    if (n > 1) ::WideCharToMultiByte(CP_UTF8, 0, text, -1, s.data(), n, nullptr, nullptr);
    return s;
}
} // namespace

std::string environment(const char* name) {
    const wchar_t* value = ::_wgetenv(wide(name).c_str());
    return value ? narrow(value) : std::string();
}

namespace {
std::wstring wide(const std::string& path) {
    int n = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.c_str(), -1, nullptr, 0);
    if (n <= 1) return {};
    std::wstring w(size_t(n - 1), L'\0');
    ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, path.c_str(), -1, w.data(), n);
    return w;
}
} // namespace

std::FILE* open_output(const std::string& path, bool append) {
    std::wstring w = wide(path);
    if (w.empty()) return nullptr;
    // Binary (no CR before a line feed), and not inherited (N).
    return ::_wfopen(w.c_str(), append ? L"abN" : L"wbN");
}

std::FILE* open_own_output(const std::string& path, const char* magic, std::string& why) {
    std::wstring w = wide(path);
    const std::string not_ours = "is there and is not a recording: it is left as it is";
    int fd = -1;
    errno_t e = ::_wsopen_s(&fd, w.c_str(), _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                            _SH_DENYNO, _S_IREAD | _S_IWRITE);
    if (e == EEXIST) {
        // Something is there: only one of its kind may be written over, and never a
        // reparse point (a link) or a device.
        DWORD attributes = ::GetFileAttributesW(w.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES ||
            (attributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) ||
            ::_wsopen_s(&fd, w.c_str(), _O_RDWR | _O_BINARY | _O_NOINHERIT, _SH_DENYNO, 0) != 0) {
            why = not_ours;
            return nullptr;
        }
        size_t length = std::strlen(magic);
        std::string start(length, '\0');
        bool ours = ::GetFileType(HANDLE(::_get_osfhandle(fd))) == FILE_TYPE_DISK &&
                    ::_read(fd, start.data(), unsigned(length)) == int(length) && start == magic &&
                    ::_chsize_s(fd, 0) == 0 && ::_lseeki64(fd, 0, SEEK_SET) == 0;
        if (!ours) {
            ::_close(fd);
            why = not_ours;
            return nullptr;
        }
    } else if (e != 0) {
        why = std::string("cannot be written (") + std::strerror(e) + ")";
        return nullptr;
    }
    std::FILE* f = ::_fdopen(fd, "wb");
    if (!f) {
        ::_close(fd);
        why = "cannot be written";
    }
    return f;
}

bool zone_offset(int64_t seconds, int& seconds_east) {
    __time64_t t = seconds;
    struct tm local {};
    if (::_localtime64_s(&local, &t) != 0) return false;
    // The local clock's reading taken as UTC, less the moment itself.
    seconds_east = int(::_mkgmtime64(&local) - t);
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
    // The bytes as they are, as on every other system: no line break becomes CR LF.
    ::_setmode(_fileno(stdout), _O_BINARY);
    ::_setmode(_fileno(stderr), _O_BINARY);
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
