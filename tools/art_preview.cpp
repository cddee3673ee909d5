// art_preview DIR: renders the title picture in the title colours, and every bitmap of the
// game and a made-up playing scene in the game colours of each of the seven level
// rotations, scaled up into PPM files, for looking at the art outside the game.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "game/creatures/bee_art.h"
#include "game/creatures/beetle_art.h"
#include "game/creatures/dragonfly_art.h"
#include "game/creatures/earwig_art.h"
#include "game/creatures/mosquito_art.h"
#include "game/creatures/segment_art.h"
#include "game/creatures/spider_art.h"
#include "game/creatures/worm_art.h"
#include "game/digit_font.h"
#include "game/player_art.h"
#include "game/playfield_art.h"
#include "tools/palettes.h"
#include "tools/title_picture.h"

namespace {

struct Image {
    int width, height;
    std::vector<uint8_t> pixels; // palette indices
    Image(int w, int h, uint8_t fill) : width(w), height(h), pixels(size_t(w) * h, fill) {}
    void put(int x, int y, uint8_t c) {
        if (x >= 0 && y >= 0 && x < width && y < height) pixels[size_t(y) * width + x] = c;
    }
    void fill(int x0, int y0, int w, int h, uint8_t c) {
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x)
                put(x, y, c);
    }
    // Colour 0 shows what is underneath, as in the game; `opaque` draws it too (cells, digits).
    void blit(const uint8_t* bitmap, int w, int h, int x, int y, bool opaque = false) {
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c)
                if (opaque || bitmap[r * w + c] != 0) put(x + c, y + r, bitmap[r * w + c]);
    }
};

bool write_ppm(const std::string& path, const Image& image, const PaletteColours& colours,
               int scale) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << image.width * scale << ' ' << image.height * scale << "\n255\n";
    for (int y = 0; y < image.height * scale; ++y)
        for (int x = 0; x < image.width * scale; ++x) {
            const Rgb rgb = colours[image.pixels[size_t(y / scale) * image.width + x / scale]];
            const char bytes[3] = {char(rgb.red * 255 / 63), char(rgb.green * 255 / 63),
                                   char(rgb.blue * 255 / 63)};
            out.write(bytes, 3);
        }
    return bool(out);
}

struct Sprite {
    const uint8_t* bitmap;
    int width;
    bool opaque;
};

// Every bitmap, one line per group, each on black and again on the zone's brown.
Image sheet() {
    const std::vector<std::vector<Sprite>> lines = {{{field_bitmaps[0], 8, true},
                                                     {field_bitmaps[1], 8, true},
                                                     {field_bitmaps[2], 8, true},
                                                     {field_bitmaps[3], 8, true},
                                                     {field_bitmaps[4], 8, true},
                                                     {zone_bitmaps[0], 8, true},
                                                     {zone_bitmaps[1], 8, true},
                                                     {zone_bitmaps[2], 8, true},
                                                     {zone_bitmaps[3], 8, true},
                                                     {zone_bitmaps[4], 8, true},
                                                     {zone_empty_bitmap, 8, true},
                                                     {player_loaded_image, 8, false},
                                                     {player_empty_image, 8, false},
                                                     {shot_image, 2, false}},
                                                    {{digit_font[0], 8, true},
                                                     {digit_font[1], 8, true},
                                                     {digit_font[2], 8, true},
                                                     {digit_font[3], 8, true},
                                                     {digit_font[4], 8, true},
                                                     {digit_font[5], 8, true},
                                                     {digit_font[6], 8, true},
                                                     {digit_font[7], 8, true},
                                                     {digit_font[8], 8, true},
                                                     {digit_font[9], 8, true}},
                                                    {{segment_right_image, 8, false},
                                                     {segment_left_image, 8, false},
                                                     {segment_down_image_a, 8, false},
                                                     {segment_down_image_b, 8, false},
                                                     {segment_up_image_a, 8, false},
                                                     {segment_up_image_b, 8, false},
                                                     {mosquito_left_image, 8, false},
                                                     {mosquito_right_image, 8, false},
                                                     {bee_images[0], 8, false},
                                                     {bee_images[1], 8, false},
                                                     {beetle_images[0], 8, false},
                                                     {beetle_images[1], 8, false},
                                                     {beetle_images[2], 8, false},
                                                     {beetle_images[3], 8, false}},
                                                    {{spider_images[0], 16, false},
                                                     {spider_images[1], 16, false},
                                                     {spider_images[2], 16, false},
                                                     {dragonfly_images[0], 16, false},
                                                     {dragonfly_images[1], 16, false}},
                                                    {{earwig_images[0], 16, false},
                                                     {earwig_images[1], 16, false},
                                                     {earwig_images[2], 16, false},
                                                     {earwig_images[3], 16, false},
                                                     {worm_images[0], 16, false},
                                                     {worm_images[1], 16, false},
                                                     {worm_images[2], 16, false},
                                                     {worm_images[3], 16, false}}};
    Image image(180, 2 * 10 * int(lines.size()) + 2, 224);
    int y = 2;
    for (const auto& line : lines) {
        for (int band = 0; band < 2; ++band) {
            int x = 2;
            for (const Sprite& s : line) {
                image.fill(x - 1, y - 1, s.width + 2, 10, band == 0 ? 0 : 255);
                image.blit(s.bitmap, s.width, 8, x, y, s.opaque);
                x += s.width + 4;
            }
            y += 10;
        }
    }
    return image;
}

// A screen as it might look in play: mushrooms, the chain, a creature of every kind.
Image scene() {
    Image image(320, 200, 0);
    uint32_t seed = 7;
    auto next = [&seed](uint32_t below) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % below;
    };
    for (int row = 18; row < 25; ++row)
        for (int col = 0; col < 40; ++col)
            image.blit(zone_empty_bitmap, 8, 8, col * 8, row * 8, true);
    for (int n = 0; n < 60; ++n) {
        const int col = int(next(40)), row = int(next(23)) + 1, value = int(next(5)) + 1;
        image.blit(row >= 18 ? zone_bitmaps[value - 1] : field_bitmaps[value - 1], 8, 8, col * 8,
                   row * 8, true);
    }
    const char* score = "1234567890";
    for (int i = 0; score[i]; ++i)
        image.blit(digit_font[score[i] - '0'], 8, 8, i * 8, 0, true);
    for (int i = 0; i < 6; ++i)
        image.blit(segment_right_image, 8, 8, 100 + i * 8, 40, false);
    image.blit(segment_down_image_a, 8, 8, 148, 48, false);
    for (int i = 0; i < 4; ++i)
        image.blit(segment_left_image, 8, 8, 148 - i * 8, 56, false);
    image.blit(segment_up_image_b, 8, 8, 60, 152, false);
    image.blit(segment_left_image, 8, 8, 68, 160, false);
    image.blit(spider_images[0], 16, 8, 200, 168, false);
    image.blit(mosquito_left_image, 8, 8, 260, 90, false);
    image.blit(bee_images[0], 8, 8, 40, 80, false);
    image.blit(dragonfly_images[0], 16, 8, 220, 60, false);
    image.blit(beetle_images[0], 8, 8, 120, 120, false);
    image.blit(earwig_images[0], 16, 8, 20, 32, false);
    image.blit(worm_images[0], 16, 8, 280, 120, false);
    image.blit(player_loaded_image, 8, 8, 158, 184, false);
    image.blit(shot_image, 2, 8, 101, 130, false);
    image.blit(player_empty_image, 8, 8, 98, 176, false);
    return image;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: art_preview DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    bool ok = true;
    Image title(picture_width, picture_height, 0);
    title.pixels = draw_title_picture();
    ok = write_ppm(dir + "/title_1x.ppm", title, title_colours(), 1) && ok;
    ok = write_ppm(dir + "/title_x3.ppm", title, title_colours(), 3) && ok;
    const Image bitmaps = sheet();
    const Image screen = scene();
    for (int level = 0; level < 7; ++level) {
        const PaletteColours colours = rotated(game_colours(), level);
        const std::string n = std::to_string(level);
        ok = write_ppm(dir + "/sheet_r" + n + ".ppm", bitmaps, colours, 5) && ok;
        ok = write_ppm(dir + "/scene_r" + n + "_1x.ppm", screen, colours, 1) && ok;
        ok = write_ppm(dir + "/scene_r" + n + "_x3.ppm", screen, colours, 3) && ok;
    }
    if (!ok) std::fprintf(stderr, "art_preview: cannot write into %s\n", dir.c_str());
    return ok ? 0 : 1;
}
