// Writes the desktop icons and the window's icon: make_icons DIR WINDOW_ICON.cpp
// DIR/N.png is the icon at N x N pixels for every size of the icon theme; WINDOW_ICON.cpp
// holds the window's icon as data for the SDL back end, which may not see the game's art.
// make_icons --page DIR writes the page's own: DIR/192.png, DIR/512.png and
// DIR/maskable-512.png.
#include <cstdio>
#include <exception>
#include <fstream>
#include <string>

#include "machine/imagegen/png_file.h"
#include "tools/icon_art.h"

namespace {

bool write_window_icon(const std::string& path) {
    const std::vector<uint8_t> rgba = draw_icon(window_icon_size);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "// Made by tools/make_icons from the game's art: the window's icon.\n"
           "#include \"machine/sdl/window_icon.h\"\n\n"
           "namespace machine::sdl {\n\n"
           "const int window_icon_size = "
        << window_icon_size
        << ";\n"
           "const uint8_t window_icon_rgba[] = {";
    for (size_t i = 0; i < rgba.size(); ++i)
        out << (i % 16 == 0 ? "\n    " : " ") << unsigned(rgba[i]) << ',';
    out << "\n};\n\n} // namespace machine::sdl\n";
    return bool(out);
}

bool write(const std::string& path, int size, const std::vector<uint8_t>& rgba) {
    if (machine::write_rgba_png(path, size, size, rgba)) return true;
    std::fprintf(stderr, "make_icons: cannot write %s\n", path.c_str());
    return false;
}

int page_icons(const std::string& dir) {
    for (int size : page_icon_sizes)
        if (!write(dir + "/" + std::to_string(size) + ".png", size, draw_icon(size))) return 1;
    return write(dir + "/maskable-512.png", 512, draw_maskable_icon(512)) ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "--page") {
        try {
            return page_icons(argv[2]);
        } catch (const std::exception& e) {
            std::fprintf(stderr, "make_icons: %s\n", e.what());
            return 1;
        }
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: make_icons DIR WINDOW_ICON.cpp | make_icons --page DIR\n");
        return 2;
    }
    try {
        for (int size : icon_sizes) {
            const std::string path = std::string(argv[1]) + "/" + std::to_string(size) + ".png";
            if (!machine::write_rgba_png(path, size, size, draw_icon(size))) {
                std::fprintf(stderr, "make_icons: cannot write %s\n", path.c_str());
                return 1;
            }
        }
        if (!write_window_icon(argv[2])) {
            std::fprintf(stderr, "make_icons: cannot write %s\n", argv[2]);
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_icons: %s\n", e.what());
        return 1;
    }
    return 0;
}
