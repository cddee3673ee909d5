// The desktop icon. Every size is a rounded night-blue tile, lit along its rim, with the
// game's bitmaps on it at a whole multiple of their size (so no pixel is ever smeared):
// at 128 and 256 the chain winds down through a field of mushrooms towards the shooter in
// its brown zone; at 48 and 64 a shorter chain turns at a mushroom; from 22 to 32 one
// segment fills the tile, doubled or tripled; at 16, where a doubled segment would fill the
// tile to its edges, a segment drawn for that size.
#include "tools/icon_art.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>
#include <string>

#include "game/creatures/segment_art.h"
#include "game/pixel_art.h"
#include "game/player_art.h"
#include "game/playfield_art.h"
#include "tools/palettes.h"

const int icon_sizes[8] = {16, 22, 24, 32, 48, 64, 128, 256};
const int page_icon_sizes[2] = {192, 512};

namespace {

struct Colour {
    float red, green, blue; // 0..1
};

Colour mix(Colour a, Colour b, float t) {
    return {a.red + (b.red - a.red) * t, a.green + (b.green - a.green) * t,
            a.blue + (b.blue - a.blue) * t};
}

Colour vga(const Rgb& rgb) {
    return {float(rgb.red) / 63.0f, float(rgb.green) / 63.0f, float(rgb.blue) / 63.0f};
}

// The tile's colours, from the title picture's night sky (its blue ramp) and the game's.
Colour title_colour(int index) {
    return vga(title_colours()[static_cast<size_t>(index)]);
}
constexpr int night_blue = 64; // 64..79 run from black to blue in the title colours
constexpr uint8_t zone_ground = 255;
constexpr uint8_t star_white = 223; // top of the game's grey ramp

// A game bitmap, `width` x `height`, placed with its top-left corner at (x, y) in the
// layout's grid of game pixels.
struct Sprite {
    const uint8_t* bitmap;
    int width, height;
    int x, y;
};
constexpr int cell = 8;
Sprite segment(const uint8_t* image, int x, int y) {
    return {image, cell, cell, x, y};
}
Sprite mushroom(int x, int y) {
    return {field_bitmaps[3], cell, cell, x, y};
}

// One size's picture. The grid is `units` game pixels square, each `scale` x `scale`
// pixels, centred on the icon.
struct Layout {
    int units;
    int scale;
    float margin;   // tile edge to icon edge, in pixels
    float radius;   // of the tile's corners, in pixels
    float rim;      // width of the lit rim, in pixels
    int ground_top; // first grid row of the shooter's brown zone, or -1 for none
    bool shadows;   // a soft shadow under each sprite, one game pixel down and right
    std::vector<std::array<int, 2>> stars;
    std::vector<Sprite> sprites; // painted in order
};

// The segment drawn for 16 x 16: the game's segment facing right, in its own colours, a
// pixel narrower than doubled so that it sits inside the tile's rim, with the eye kept
// large.
constexpr pixel_art::Ink small_key[] = {{'k', 0x22}, {'o', 0x2C}, {'g', 0x32}, {'G', 0x36},
                                        {'H', 0x39}, {'L', 0x3B}, {'W', 0x99}, {'p', 0x84},
                                        {'c', 0x8D}, {'r', 0x0D}, {'R', 0x16}};
constexpr auto small_segment = pixel_art::paint<16, 16>({"................", //
                                                         "................", //
                                                         "....oogggg......", //
                                                         "...ogGGGHHgg....", //
                                                         "..ogGGHHLLHgWW..", //
                                                         ".ogGGHHLLLHWWWW.", //
                                                         ".ogGGHHHLHGWWpp.", //
                                                         ".ogGGGHHHGGWWpp.", //
                                                         ".ogGGGGGGGGGccc.", //
                                                         ".ogGGGGGGGGGGcc.", //
                                                         "..ooggggggggoo..", //
                                                         "...kooooooook...", //
                                                         "....RR...RR.....", //
                                                         "...RR...RR......", //
                                                         "..r....r........", //
                                                         "................"},
                                                        small_key);
const std::array<uint8_t, 256> small_segment_pixels = small_segment.pixels;

Layout layout_for(int size) {
    const float px = float(size);
    switch (size) {
    case 16:
        return {
            16, 1, 0.0f, 3.0f, 1.0f, -1, false, {}, {{small_segment_pixels.data(), 16, 16, 0, 0}}};
    case 22:
    case 24:
        // One segment, doubled, fills the tile.
        return {11, 2, 0.0f, px / 5.0f, 1.0f, -1, false, {}, {segment(segment_right_image, 2, 1)}};
    case 32:
        return {10, 3, 0.0f, px / 5.0f, 1.0f, -1, false, {}, {segment(segment_right_image, 1, 1)}};
    case 48:
        // The chain has come down and heads for a mushroom.
        return {24,
                2,
                0.0f,
                px / 5.0f,
                px / 32.0f,
                -1,
                true,
                {{19, 4}},
                {mushroom(13, 11), segment(segment_down_image_a, 3, 3),
                 segment(segment_right_image, 3, 11)}};
    case 64:
        // The chain comes along the top, turns down at a mushroom and comes back.
        return {32,
                2,
                0.0f,
                px / 5.0f,
                px / 32.0f,
                -1,
                true,
                {{27, 17}, {3, 25}, {16, 27}},
                {mushroom(20, 4), mushroom(21, 21), mushroom(6, 22),
                 segment(segment_right_image, 4, 4), segment(segment_right_image, 12, 4),
                 segment(segment_down_image_a, 12, 12), segment(segment_left_image, 4, 12)}};
    default:
        // The chain comes in along the top, turns down at a mushroom, comes back and heads
        // down through the field towards the shooter, whose shot climbs at it.
        return {64,
                size / 64,
                px / 64.0f,
                px / 6.0f,
                px / 64.0f,
                45,
                true,
                {{7, 6}, {20, 4}, {33, 7}, {55, 5}, {44, 17}, {5, 30}, {58, 33}, {37, 28}},
                {mushroom(49, 9),
                 mushroom(9, 21),
                 mushroom(47, 31),
                 mushroom(14, 35),
                 mushroom(6, 42),
                 mushroom(40, 50),
                 segment(segment_right_image, 9, 9),
                 segment(segment_right_image, 17, 9),
                 segment(segment_right_image, 25, 9),
                 segment(segment_right_image, 33, 9),
                 segment(segment_down_image_a, 41, 15),
                 segment(segment_left_image, 33, 21),
                 segment(segment_left_image, 25, 21),
                 segment(segment_left_image, 17, 21),
                 {player_loaded_image, cell, cell, 27, 53},
                 {shot_image, 2, cell, 30, 36}}};
    }
}

// Straight-alpha pixels, painted over one another.
class Canvas {
  public:
    explicit Canvas(int size) : size_(size), pixels_(size_t(size) * size_t(size) * 4, 0.0f) {}

    // Lays `colour` at `alpha` (0..1) over the pixel.
    void blend(int x, int y, Colour colour, float alpha) {
        if (x < 0 || y < 0 || x >= size_ || y >= size_ || alpha <= 0.0f) return;
        float* p = &pixels_[(size_t(y) * size_t(size_) + size_t(x)) * 4];
        const float below = p[3] * (1.0f - alpha);
        const float out = alpha + below;
        p[0] = (colour.red * alpha + p[0] * below) / out;
        p[1] = (colour.green * alpha + p[1] * below) / out;
        p[2] = (colour.blue * alpha + p[2] * below) / out;
        p[3] = out;
    }

    std::vector<uint8_t> bytes() const {
        std::vector<uint8_t> out(pixels_.size());
        for (size_t i = 0; i < pixels_.size(); ++i)
            out[i] = uint8_t(std::lround(std::clamp(pixels_[i], 0.0f, 1.0f) * 255.0f));
        return out;
    }

  private:
    int size_;
    std::vector<float> pixels_;
};

// How much of the pixel (x, y) lies inside the rounded square inset by `inset` pixels
// from every edge of the icon, sampled on a 4 x 4 grid.
float coverage(int size, float inset, float radius, int x, int y) {
    const float lo = inset;
    const float hi = float(size) - inset;
    int inside = 0;
    for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx) {
            const float px = float(x) + (float(sx) + 0.5f) / 4.0f;
            const float py = float(y) + (float(sy) + 0.5f) / 4.0f;
            if (px < lo || px > hi || py < lo || py > hi) continue;
            const float cx = std::clamp(px, lo + radius, hi - radius);
            const float cy = std::clamp(py, lo + radius, hi - radius);
            const float dx = px - cx;
            const float dy = py - cy;
            if (dx * dx + dy * dy <= radius * radius) ++inside;
        }
    return float(inside) / 16.0f;
}

} // namespace

namespace {

std::vector<uint8_t> draw(int size, const Layout& layout);

} // namespace

std::vector<uint8_t> draw_icon(int size) {
    if (std::find(std::begin(icon_sizes), std::end(icon_sizes), size) == std::end(icon_sizes) &&
        std::find(std::begin(page_icon_sizes), std::end(page_icon_sizes), size) ==
            std::end(page_icon_sizes))
        throw std::invalid_argument("no icon is drawn at " + std::to_string(size) + " pixels");
    return draw(size, layout_for(size));
}

std::vector<uint8_t> draw_maskable_icon(int size) {
    if (size < 100)
        throw std::invalid_argument("no maskable icon is drawn at " + std::to_string(size) +
                                    " pixels");
    // The largest picture's scene at a fifth of the size less, on a tile with no corners
    // or rim that runs to every edge: the system cuts its own shape out of it.
    Layout layout = layout_for(256);
    layout.scale = size / 100;
    layout.margin = 0.0f;
    layout.radius = 0.0f;
    layout.rim = 0.0f;
    return draw(size, layout);
}

namespace {

std::vector<uint8_t> draw(int size, const Layout& layout) {
    const PaletteColours game = game_colours();
    const int grid = layout.units * layout.scale;
    const int origin = (size - grid) / 2;
    const float inner_radius = std::max(0.0f, layout.radius - layout.rim);

    // The tile: the rim, then the sky inside it from dark at the top to the title's blue,
    // and the brown zone along the bottom.
    Canvas canvas(size);
    const Colour rim = mix(title_colour(night_blue + 10), {1.0f, 1.0f, 1.0f}, 0.25f);
    const Colour sky_top = title_colour(night_blue + 2);
    const Colour sky_bottom = title_colour(night_blue + 9);
    const Colour ground = vga(game[zone_ground]);
    const int ground_y = layout.ground_top < 0 ? size : origin + layout.ground_top * layout.scale;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            canvas.blend(x, y, rim, coverage(size, layout.margin, layout.radius, x, y));
            const Colour inside =
                y >= ground_y ? ground : mix(sky_top, sky_bottom, float(y) / float(size - 1));
            canvas.blend(x, y, inside,
                         coverage(size, layout.margin + layout.rim, inner_radius, x, y));
        }
    const int s = layout.scale;
    for (const auto& star : layout.stars)
        for (int dy = 0; dy < s; ++dy)
            for (int dx = 0; dx < s; ++dx)
                canvas.blend(origin + star[0] * s + dx, origin + star[1] * s + dy,
                             vga(game[star_white]), 0.8f);

    // The shadows first, so that none falls on a sprite.
    for (int pass = layout.shadows ? 0 : 1; pass < 2; ++pass)
        for (const Sprite& sprite : layout.sprites)
            for (int r = 0; r < sprite.height; ++r)
                for (int c = 0; c < sprite.width; ++c) {
                    const uint8_t index = sprite.bitmap[r * sprite.width + c];
                    if (index == 0) continue;
                    const int shift = pass == 0 ? s : 0;
                    for (int dy = 0; dy < s; ++dy)
                        for (int dx = 0; dx < s; ++dx) {
                            const int x = origin + (sprite.x + c) * s + dx + shift;
                            const int y = origin + (sprite.y + r) * s + dy + shift;
                            if (pass == 0)
                                canvas.blend(x, y, {0.0f, 0.0f, 0.0f}, 0.35f);
                            else
                                canvas.blend(x, y, vga(game[index]), 1.0f);
                        }
                }
    return canvas.bytes();
}

} // namespace
