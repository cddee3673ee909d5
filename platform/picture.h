// The title picture file: escape-byte run-length code, decoded into picture_buffer.
#pragma once
#include <cstddef>
#include <cstdint>

constexpr long picture_file_bytes = 19828;
constexpr uint8_t picture_escape = 27;

// Reads "SNARL14.PIC" into picture_buffer, or ends the program.
void load_picture();
// Decodes `size` bytes of items into `out` (at most `capacity` pixels); returns the
// pixels written.
size_t decode_picture(const uint8_t* data, size_t size, uint8_t* out, size_t capacity);
