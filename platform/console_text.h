// Formatted output through the console, as the run-time library's cprintf and printf.
#pragma once
#include <cstdint>

// At the cursor in the current colours.
void console_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));
// Standard output (the text screen) and standard error.
void print_stdout(const char* format, ...) __attribute__((format(printf, 1, 2)));
void print_stderr(const char* format, ...) __attribute__((format(printf, 1, 2)));
