// PNG files written with libpng: the screen's pictures (the runner's captures, the
// window's screenshot key) and the build's own images (the desktop icons).
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace machine {

// Writes width x height pixels of `channels` bytes each (3: red, green, blue; 4: with
// alpha), row by row from the top, to `file`, which is left open. No time stamp goes in,
// so the same image always gives the same bytes. False on any failure.
bool write_png(std::FILE* file, int width, int height, int channels, const uint8_t* pixels);
// The same file's bytes, appended to `bytes`.
bool png_bytes(std::string& bytes, int width, int height, int channels, const uint8_t* pixels);

// The same into a new or replaced file at `path`, removed again when it cannot be
// written whole. False too when the sizes do not agree.
bool write_rgba_png(const std::string& path, int width, int height,
                    const std::vector<uint8_t>& rgba);

} // namespace machine
