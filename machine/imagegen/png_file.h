// PNG files for the build's own tools (the desktop icons), written with libpng.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace machine {

// Writes `rgba` (width x height pixels, row by row from the top, four bytes a pixel: red,
// green, blue, alpha) to `path`. False when the file cannot be written or the sizes do not
// agree.
bool write_rgba_png(const std::string& path, int width, int height,
                    const std::vector<uint8_t>& rgba);

} // namespace machine
