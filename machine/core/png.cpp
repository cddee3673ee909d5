// Pictures of the screen as PNG files.
#include "machine/core/png.h"

#include <vector>

#include "machine/imagegen/png_file.h"

namespace machine::core {

namespace {
std::vector<uint8_t> rgb_of(const Picture& picture) {
    std::vector<uint8_t> rgb(size_t(picture.width) * size_t(picture.height) * 3);
    for (size_t i = 0; i < size_t(picture.width) * size_t(picture.height); ++i) {
        uint32_t c = picture.rgb[i];
        rgb[3 * i] = uint8_t(c >> 16);
        rgb[3 * i + 1] = uint8_t(c >> 8);
        rgb[3 * i + 2] = uint8_t(c);
    }
    return rgb;
}
} // namespace

bool write_png(const Picture& picture, std::FILE* file) {
    return machine::write_png(file, picture.width, picture.height, 3, rgb_of(picture).data());
}

bool png_bytes(const Picture& picture, std::string& bytes) {
    return machine::png_bytes(bytes, picture.width, picture.height, 3, rgb_of(picture).data());
}

bool write_screen_png(const std::string& path) {
    Picture picture;
    render(picture, blink_phase());
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = write_png(picture, f);
    // The close comes first so that it happens even after a failed write; buffered bytes may fail
    // only here.
    return std::fclose(f) == 0 && ok;
}

} // namespace machine::core
