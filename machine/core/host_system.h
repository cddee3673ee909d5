// The operating system's services that are not files: the local calendar, randomness,
// the standard streams and their terminal, the process's own figures, the graphics
// device. One implementation per system beside this header (host_system_posix.cpp,
// host_system_win32.cpp), chosen by the build; the machine's core and back ends call it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace machine::core::host_system {

// The program's arguments in UTF-8, as the player gave them: on Windows read again from
// the program's UTF-16 command line (the C runtime's argv has them in the ANSI code page,
// where a name outside it arrives as question marks or other letters); elsewhere argv
// itself. `argc` becomes their count; the array lives as long as the program.
char** utf8_arguments(int& argc, char** argv);

// The value of the environment variable `name` in UTF-8, empty where it is not set: on
// Windows from the UTF-16 environment, as for the arguments.
std::string environment(const char* name);

// The date in the player's zone (as the zone is now, not as it was at the first call) of
// `seconds` since 1970 UTC; false when the system cannot say.
struct LocalDate {
    int year;  // e.g. 1991
    int month; // 1..12
    int day;   // 1..31
};
bool local_date(int64_t seconds, LocalDate& date);

// A file of the machine's own output (a speaker log, frame hashes) opened to write its
// bytes as they are from its start, or after its end with `append`; not passed on to
// other programs the process starts. The path is UTF-8.
std::FILE* open_output(const std::string& path, bool append);

// The machine's own file at `path` (a recording) opened to be written from its start:
// made new, never through a link or over another file; or, where a file is there, only
// when it is a plain file that begins with `magic` (an earlier one of its kind), which
// is then emptied. nullptr with `why` (the words for a message) otherwise.
std::FILE* open_own_output(const std::string& path, const char* magic, std::string& why);

// The player's zone's distance east of UTC at `seconds` since 1970, in seconds; false
// when the system cannot say.
bool zone_offset(int64_t seconds, int& seconds_east);

// Bytes from the system's source of randomness; false when it has none to give.
bool random_bytes(void* bytes, size_t count);

// Which standard streams reach a terminal (a console on Windows), and whether both reach
// the same one. On a system whose windowed programs start without standard streams, the
// streams are first joined to the console that started the program, if there is one.
struct StandardStreams {
    bool out_is_terminal;
    bool error_is_terminal;
    bool same_terminal;
};
StandardStreams standard_streams();
// The width of standard output's terminal in columns; 80 when it cannot be told. True
// from terminal_obeys_escapes when it shows the ANSI colour sequences as colours.
int terminal_columns();
bool terminal_obeys_escapes();

// Standard error sent nowhere for as long as the object lives (sound libraries' own
// complaints when there is no sound card), and back where it was after.
class QuietStandardError {
  public:
    QuietStandardError();
    ~QuietStandardError();
    QuietStandardError(const QuietStandardError&) = delete;
    QuietStandardError& operator=(const QuietStandardError&) = delete;

  private:
    int saved_ = -1;
};

// The processor time this process has used, in seconds, and its largest memory use, in
// kilobytes; 0 when the system cannot say.
double cpu_seconds();
long peak_kilobytes();

// Calls `asked` (which only counts: it runs where a signal handler runs) whenever another
// program asks this one for a line of figures (SIGUSR1); false where the system has no
// such request.
bool listen_for_figure_requests(void (*asked)());

// Whether a graphics processor that this user may draw with is there, so that a
// hardware renderer is worth trying.
bool graphics_device_present();

} // namespace machine::core::host_system
