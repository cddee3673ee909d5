// DOS services: files in the current directory, standard output and error, memory,
// the date and calendar time, the end of the process. Implemented in machine/core/dos.cpp.
#pragma once
#include <cstddef>
#include <cstdint>

namespace machine {

// The process ends with this status (0..255, DOS keeps the low byte: -47 gives 209).
struct ProgramExit {
    int status;
};
// The user closed the window. Thrown once from an input or wait call; afterwards waits
// return at once and input reads as idle, so the shutdown order runs promptly.
struct WindowClosed {};

[[noreturn]] void dos_exit(int status);
bool window_closed();

// Handle 1 is standard output (the text screen), 2 standard error.
constexpr int stdout_handle = 1;
constexpr int stderr_handle = 2;
void dos_write_standard(int handle, const char* bytes, size_t count);

// Files named without a path, in the current directory, raw bytes. -1 on failure.
enum class OpenMode { read, create };
int dos_open(const char* name, OpenMode mode);
long dos_read(int handle, void* buffer, size_t count);
long dos_write(int handle, const void* buffer, size_t count);
enum class SeekFrom { start, current, end };
long dos_seek(int handle, long offset, SeekFrom from);
// Returns false when the data could not be made durable (the write is then incomplete).
bool dos_close(int handle);
// Replaces `target` by `source` in one step; false leaves both as they were. A read-only
// target is not replaced, as DOS will not delete one.
bool dos_replace_file(const char* source, const char* target);
bool dos_delete_file(const char* name);

// Memory blocks; nullptr when none can be had.
void* dos_allocate(size_t bytes);
void dos_free(void* block);

struct DosDate {
    uint16_t year; // 1980..
    uint8_t month; // 1..12
    uint8_t day;   // 1..31
};
DosDate dos_get_date();
// Calendar time in whole seconds since 1970.
uint32_t dos_time_seconds();

} // namespace machine
