// The title picture: drawn in code from the game's own art and lettering, then escape-coded
// into the picture file the game reads at start-up.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

constexpr int picture_width = 320;
constexpr int picture_height = 200;
constexpr size_t picture_pixels = 64000;
constexpr size_t picture_file_bytes_exact = 19828; // the game refuses any other length
constexpr uint8_t picture_escape_byte = 27;

// 64000 title-palette indices, row by row from the top.
std::vector<uint8_t> draw_title_picture();

// Escape-coded items (27, value, count) and literal bytes, padded with split runs to exactly
// `file_size` bytes. Throws std::runtime_error when the picture needs more than that.
std::vector<uint8_t> encode_picture(const std::vector<uint8_t>& pixels, size_t file_size);

// Decodes items the way the game does, writing at most `capacity` pixels; the second value
// is the number the items asked for, so an overlong file shows.
struct DecodedPicture {
    std::vector<uint8_t> pixels;
    size_t pixels_asked;
};
DecodedPicture decode_picture_items(const std::vector<uint8_t>& bytes, size_t capacity);
