// Formatted output through the console and the standard streams.
#include "platform/console_text.h"

#include <cstdarg>
#include <cstdio>

#include "machine/console.h"
#include "machine/dos.h"

namespace {

// The three printing functions below differ only in the handle they pass; each keeps its own
// va_start and va_end around this call.
void format_to(int handle, const char* format, va_list args) {
    char text[512];
    int n = std::vsnprintf(text, sizeof text, format, args);
    if (n < 0) return;
    // vsnprintf returns the untruncated length, so a 600-character result is written as the 511
    // characters that fit, without the terminating null.
    size_t count = size_t(n) < sizeof text ? size_t(n) : sizeof text - 1;
    // Here 0 selects the console and is never passed on as a DOS handle.
    if (handle == 0)
        machine::console_write(text, count);
    else
        machine::dos_write_standard(handle, text, count);
}

} // namespace

void console_printf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    format_to(0, format, args);
    va_end(args);
}

void print_stdout(const char* format, ...) {
    va_list args;
    va_start(args, format);
    format_to(machine::stdout_handle, format, args);
    va_end(args);
}

void print_stderr(const char* format, ...) {
    va_list args;
    va_start(args, format);
    format_to(machine::stderr_handle, format, args);
    va_end(args);
}
