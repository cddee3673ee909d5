// art_preview DIR: renders the title picture in the title colours, and every bitmap of the
// game and a made-up playing scene in the game colours of each of the seven level
// rotations, scaled up into PPM files, for looking at the art outside the game. It also
// writes art_sheet_1x.png and art_sheet_4x.png, every sprite on every turn of the colours
// on black and on the zone, and contrast.md, the table of how each kind stands out at its
// worst turn (which it prints too).
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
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
#include "machine/imagegen/png_file.h"
#include "tools/palettes.h"
#include "tools/sprite_contrast.h"
#include "tools/title_picture.h"

namespace {

// Holds palette indices row by row, not colours. The palette comes in at write_ppm, so one drawn
// image can be written under every rotation without drawing it again.
struct Image {
    int width, height;
    std::vector<uint8_t> pixels; // palette indices
    Image(int w, int h, uint8_t fill) : width(w), height(h), pixels(size_t(w) * h, fill) {}
    // Points outside the image are dropped, so fill and blit may run over an edge without checks
    // of their own.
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
        // The bitmap holds one byte per pixel with w bytes to a row, so w has to be the bitmap's
        // true width or the rows shear.
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c)
                if (opaque || bitmap[r * w + c] != 0) put(x + c, y + r, bitmap[r * w + c]);
    }
};

// Writes the image as a binary PPM, repeating every pixel scale times across and down. The pixel
// list must hold width times height entries, since it is indexed here without a check.
bool write_ppm(const std::string& path, const Image& image, const PaletteColours& colours,
               int scale) {
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << image.width * scale << ' ' << image.height * scale << "\n255\n";
    for (int y = 0; y < image.height * scale; ++y)
        for (int x = 0; x < image.width * scale; ++x) {
            // Whole-number division picks the source pixel: at scale 3, output columns 0 to 2 read
            // column 0 and columns 3 to 5 read column 1.
            const Rgb rgb = colours[image.pixels[size_t(y / scale) * image.width + x / scale]];
            // Palette levels run from 0 to 63 and the file wants 0 to 255, so 63 becomes 255 and
            // 32 becomes 129, rounded down.
            const char bytes[3] = {char(rgb.red * 255 / 63), char(rgb.green * 255 / 63),
                                   char(rgb.blue * 255 / 63)};
            out.write(bytes, 3);
        }
    // A stream that failed to open stays failed through the writes above, so this one test reports
    // it.
    return bool(out);
}

// Points at a bitmap it does not own. No height is kept: each drawing loop passes 8 rows, so a
// bitmap of another height does not fit here.
struct Sprite {
    const uint8_t* bitmap;
    int width;
    bool opaque;
};

// Every bitmap, one line per group, each on black and again on the zone's brown.
Image sheet() {
    // Cells and digits are opaque because their colour 0 is part of the picture; for creatures,
    // shooter and shot it lets the band behind show through.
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
    // Each group takes two bands of 10 rows, so five groups give 5 * 2 * 10 + 2 = 102 rows. The
    // longest line, fourteen sprites 8 wide at a step of 12, ends within 170 of the 180 columns; a
    // line past 180 would be cut off by put without notice.
    Image image(180, 2 * 10 * int(lines.size()) + 2, 224);
    int y = 2;
    for (const auto& line : lines) {
        for (int band = 0; band < 2; ++band) {
            int x = 2;
            for (const Sprite& s : line) {
                // The ground reaches one pixel beyond the sprite on every side. With a step of
                // width + 4 that leaves two columns of the sheet's own colour between neighbours,
                // while the 10-row step makes the two bands touch.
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
    // The seed is fixed, so the mushrooms stand in the same places on every run and two previews
    // can be compared.
    uint32_t seed = 7;
    // A linear congruential generator whose unsigned product wraps at 32 bits. The result comes
    // from the upper 16 bits, as the low bits of such a generator repeat after short periods. From
    // seed 7 the first draw is 52332, which below 40 gives column 12.
    auto next = [&seed](uint32_t below) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % below;
    };
    // Rows 18 to 24 are the zone. They are laid down first because these cells are opaque and
    // would wipe out anything drawn there earlier.
    for (int row = 18; row < 25; ++row)
        for (int col = 0; col < 40; ++col)
            image.blit(zone_empty_bitmap, 8, 8, col * 8, row * 8, true);
    for (int n = 0; n < 60; ++n) {
        // The three draws happen in this order, and changing it changes the scene. Rows come out
        // as 1 to 23, which keeps row 0 for the score and row 24 free of mushrooms; values are 1
        // to 5, one more than the bitmap's index.
        const int col = int(next(40)), row = int(next(23)) + 1, value = int(next(5)) + 1;
        // Two draws may hit the same cell. Opaque drawing then replaces the earlier mushroom
        // completely instead of mixing the two.
        image.blit(row >= 18 ? zone_bitmaps[value - 1] : field_bitmaps[value - 1], 8, 8, col * 8,
                   row * 8, true);
    }
    const char* score = "1234567890";
    for (int i = 0; score[i]; ++i)
        image.blit(digit_font[score[i] - '0'], 8, 8, i * 8, 0, true);
    // The chain runs right from x 100 to 140, turns down at x 148 one cell row lower, then heads
    // back left from 148 to 124 on the row below that. From here on colour 0 is see-through, so
    // mushrooms behind the creatures remain visible.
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
    // The shot is 2 wide, and x 101 puts it over the two middle columns of the empty shooter at x
    // 98.
    image.blit(shot_image, 2, 8, 101, 130, false);
    image.blit(player_empty_image, 8, 8, 98, 176, false);
    return image;
}


// The screen's byte for a six-bit VGA level.
uint8_t screen_level(uint8_t v) {
    // The mask keeps the value within six bits, so the result cannot exceed 255: 21 gives 85 and
    // 63 gives 255, while 64 would wrap to 0.
    return uint8_t((v & 63) * 255 / 63);
}

// An 8-bit RGB canvas, for the sheet whose rows each show another turn of the colours.
struct RgbImage {
    int width, height;
    // Four bytes per pixel, row by row, as write_png hands them on. The constructor sets the
    // fourth to 255 and put leaves it alone, so the canvas stays opaque.
    std::vector<uint8_t> rgba;
    RgbImage(int w, int h, const uint8_t (&fill)[3]) : width(w), height(h), rgba(size_t(w) * h * 4) {
        for (size_t i = 0; i < rgba.size(); i += 4) {
            rgba[i] = fill[0];
            rgba[i + 1] = fill[1];
            rgba[i + 2] = fill[2];
            rgba[i + 3] = 255;
        }
    }
    void put(int x, int y, const uint8_t (&rgb)[3]) {
        if (x < 0 || y < 0 || x >= width || y >= height) return;
        uint8_t* p = &rgba[(size_t(y) * width + x) * 4];
        p[0] = rgb[0];
        p[1] = rgb[1];
        p[2] = rgb[2];
    }
    void fill(int x0, int y0, int w, int h, const uint8_t (&rgb)[3]) {
        for (int y = y0; y < y0 + h; ++y)
            for (int x = x0; x < x0 + w; ++x)
                put(x, y, rgb);
    }
    // Turns palette indices into colours while drawing, unlike Image::blit, so that bands under
    // different turns can share one canvas. Colour 0 is skipped here with no opaque choice.
    void blit(const uint8_t* bitmap, int w, int h, int x, int y, const PaletteColours& colours) {
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c)
                if (const uint8_t pixel = bitmap[r * w + c]; pixel != 0) {
                    const Rgb v = colours[pixel];
                    const uint8_t rgb[3] = {screen_level(v.red), screen_level(v.green),
                                            screen_level(v.blue)};
                    put(x + c, y + r, rgb);
                }
    }
    // Returns an enlarged copy and leaves this image as it is. All four bytes of a pixel are
    // copied, so the starting fill is fully overwritten; at scale 4, output column 7 comes from
    // source column 1.
    RgbImage scaled(int scale) const {
        const uint8_t none[3] = {0, 0, 0};
        RgbImage out(width * scale, height * scale, none);
        for (int y = 0; y < out.height; ++y)
            for (int x = 0; x < out.width; ++x)
                for (int k = 0; k < 4; ++k)
                    out.rgba[(size_t(y) * out.width + x) * 4 + k] =
                        rgba[(size_t(y / scale) * width + x / scale) * 4 + k];
        return out;
    }
};

// The art sheet: for each of the seven turns of the game colours (level 1 to 7 of a game
// begun at level 1, numbered on the left), a band of black and a band of the zone's brown,
// each with every sprite: the chain, the mosquito, the bee, the beetle, the shooter (loaded
// and empty), the shot, the five mushrooms, then the spider, the dragonfly, the earwig and
// the worm.
RgbImage art_sheet() {
    // Two passes over the same list put the 8-wide sprites first and the 16-wide ones last, with
    // the shot and mushrooms between. The pixel pointers are kept after each loop, so the pixels
    // must outlive the list they were read from.
    std::vector<Sprite> sprites;
    for (const sprite_contrast::Sprite& s : sprite_contrast::sprites())
        if (s.width == 8) sprites.push_back({s.pixels, 8, false});
    sprites.push_back({shot_image, 2, false});
    for (const uint8_t* mushroom : field_bitmaps)
        sprites.push_back({mushroom, 8, false});
    for (const sprite_contrast::Sprite& s : sprite_contrast::sprites())
        if (s.width == 16) sprites.push_back({s.pixels, 16, false});

    // A band of 12 rows leaves two rows free above and below an 8-row sprite, and the 12 label
    // columns hold an 8-wide digit with two on either side.
    constexpr int gap = 3, label = 12, band = 12;
    // Adds up the same steps the drawing loop takes later, from the same starting x of 15. A
    // change to the spacing has to be made in both places.
    int width = label + gap;
    for (const Sprite& s : sprites)
        width += s.width + gap;
    const uint8_t grey[3] = {72, 72, 72}, white[3] = {255, 255, 255};
    const PaletteColours start = game_colours();
    // The zone's colour is entry 255 of the unturned palette, read once and used for the brown
    // band of every turn.
    const uint8_t brown[3] = {screen_level(start[255].red), screen_level(start[255].green),
                              screen_level(start[255].blue)};
    const uint8_t black[3] = {0, 0, 0};
    // A turn takes two bands and a 2-row gap, 26 rows in all, so seven turns need 2 + 7 * 26 = 184
    // rows.
    RgbImage image(width, 2 + sprite_contrast::turns * (2 * band + 2), grey);
    for (int turn = 0; turn < sprite_contrast::turns; ++turn) {
        // Every turn starts again from the unturned colours, so the rotations do not add up from
        // one pass to the next.
        const PaletteColours colours = rotated(start, turn);
        const int top = 2 + turn * (2 * band + 2);
        // Turns count from 0 and levels from 1. The font is indexed by a single digit, so this
        // numbering holds for up to nine turns.
        const uint8_t* digit = digit_font[turn + 1];
        // Starting 4 rows above the line between the bands centres the 8-row digit on the pair: it
        // covers rows 8 to 15 of 24.
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c)
                if (digit[r * 8 + c] != 0) image.put(2 + c, top + band - 4 + r, white);
        for (int b = 0; b < 2; ++b) {
            const int y = top + b * band;
            // Stops one column short of the right edge, which leaves a grey border there.
            image.fill(label, y, width - label - 1, band, b == 0 ? black : brown);
            int x = label + gap;
            for (const Sprite& s : sprites) {
                image.blit(s.bitmap, s.width, 8, x, y + 2, colours);
                x += s.width + gap;
            }
        }
    }
    return image;
}

// contrast.md: for each kind, the large colours of its images (the main colour, and any
// other that a quarter of the pixels use), and the turn on which the weakest of them stands
// out least against black and against the zone, with the best ratio of its large colours
// there.
std::string contrast_table() {
    struct Worst {
        double ratio = 1e9;
        int level = 0;
    };
    struct Kind {
        std::string name, colours;
        Worst black, zone;
    };
    std::vector<Kind> kinds;
    const PaletteColours start = game_colours();
    for (const sprite_contrast::Sprite& s : sprite_contrast::sprites()) {
        if (kinds.empty() || kinds.back().name != s.kind) kinds.push_back({s.kind, "", {}, {}});
        Kind& kind = kinds.back();
        const std::vector<uint8_t> large = sprite_contrast::large_colours(s);
        for (uint8_t colour : large) {
            char entry[8];
            std::snprintf(entry, sizeof entry, "0x%02X", colour);
            if (kind.colours.find(entry) == std::string::npos)
                kind.colours += (kind.colours.empty() ? "" : ", ") + std::string(entry);
        }
        for (int turn = 0; turn < sprite_contrast::turns; ++turn) {
            const PaletteColours colours = rotated(start, turn);
            const uint8_t ground[3] = {colours[255].red, colours[255].green, colours[255].blue};
            double on_black = 0, on_zone = 0;
            for (uint8_t colour : large) {
                const uint8_t rgb[3] = {colours[colour].red, colours[colour].green,
                                        colours[colour].blue};
                on_black = std::max(on_black, sprite_contrast::against_black(rgb));
                on_zone = std::max(on_zone, sprite_contrast::contrast(rgb, ground));
            }
            if (on_black < kind.black.ratio) kind.black = {on_black, turn + 1};
            if (on_zone < kind.zone.ratio) kind.zone = {on_zone, turn + 1};
        }
    }
    std::ostringstream out;
    out << "| kind | large colours | worst on black | worst on the zone |\n"
           "| --- | --- | --- | --- |\n";
    for (const Kind& k : kinds) {
        char line[200];
        std::snprintf(line, sizeof line, "| %s | %s | %.1f:1 (level %d) | %.1f:1 (level %d) |\n",
                      k.name.c_str(), k.colours.c_str(), k.black.ratio, k.black.level, k.zone.ratio,
                      k.zone.level);
        out << line;
    }
    return out.str();
}

bool write_png(const std::string& path, const RgbImage& image) {
    return machine::write_rgba_png(path, image.width, image.height, image.rgba);
}

} // namespace

// Returns 2 for a wrong argument count, 1 when an image could not be written and 0 otherwise. DIR
// must already exist, because opening a file for writing does not create its directory.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: art_preview DIR\n");
        return 2;
    }
    const std::string dir = argv[1];
    bool ok = true;
    Image title(picture_width, picture_height, 0);
    // Replaces the blank pixels outright, so the generator has to return picture_width times
    // picture_height palette indices, row by row.
    title.pixels = draw_title_picture();
    // The call stands left of the && so that it still runs after an earlier failure; the other way
    // round, one failed file would skip all that follow.
    ok = write_ppm(dir + "/title_1x.ppm", title, title_colours(), 1) && ok;
    ok = write_ppm(dir + "/title_x3.ppm", title, title_colours(), 3) && ok;
    // Both are drawn once before the loop, as only the palette differs between the files of each
    // level.
    const Image bitmaps = sheet();
    const Image screen = scene();
    for (int level = 0; level < 7; ++level) {
        const PaletteColours colours = rotated(game_colours(), level);
        // File names count turns from 0, while the art sheet and the table count levels from 1:
        // sheet_r0.ppm shows the colours they call level 1.
        const std::string n = std::to_string(level);
        ok = write_ppm(dir + "/sheet_r" + n + ".ppm", bitmaps, colours, 5) && ok;
        ok = write_ppm(dir + "/scene_r" + n + "_1x.ppm", screen, colours, 1) && ok;
        ok = write_ppm(dir + "/scene_r" + n + "_x3.ppm", screen, colours, 3) && ok;
    }
    const RgbImage sheet_1x = art_sheet();
    ok = write_png(dir + "/art_sheet_1x.png", sheet_1x) && ok;
    ok = write_png(dir + "/art_sheet_4x.png", sheet_1x.scaled(4)) && ok;
    const std::string table = contrast_table();
    std::ofstream(dir + "/contrast.md") << table;
    std::fputs(table.c_str(), stdout);
    if (!ok) std::fprintf(stderr, "art_preview: cannot write into %s\n", dir.c_str());
    return ok ? 0 : 1;
}
