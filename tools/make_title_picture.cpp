// Writes the title picture file: make_title_picture OUTPUT. The build runs it to put
// SNARL14.PIC beside the game.
#include <cstdio>
#include <exception>
#include <fstream>

#include "tools/title_picture.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: make_title_picture OUTPUT\n");
        return 2;
    }
    try {
        const std::vector<uint8_t> bytes =
            encode_picture(draw_title_picture(), picture_file_bytes_exact);
        // The game reads the file until its end, so check that what it will see is exactly
        // the picture.
        const DecodedPicture decoded = decode_picture_items(bytes, picture_pixels);
        if (decoded.pixels_asked != picture_pixels || decoded.pixels != draw_title_picture()) {
            std::fprintf(stderr, "make_title_picture: the coded picture does not decode back\n");
            return 1;
        }
        std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()),
                  static_cast<std::streamsize>(bytes.size()));
        if (!out) {
            std::fprintf(stderr, "make_title_picture: cannot write %s\n", argv[1]);
            return 1;
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "make_title_picture: %s\n", e.what());
        return 1;
    }
    return 0;
}
