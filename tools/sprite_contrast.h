// How well each moving thing of the game stands out: the WCAG 2 contrast ratio of its large
// colours (the palette entry most of its pixels use, and any other that a quarter of them
// use) against black and against the player zone's brown, for any 256-entry palette of
// six-bit VGA levels. The game colours turn by 32 entries a level and come round again
// after seven, so a sprite has seven looks; on each, the best of its large colours is what
// makes it stand out. The contrast test and the art preview look at all of them with these.
#pragma once
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "game/creatures/bee_art.h"
#include "game/creatures/beetle_art.h"
#include "game/creatures/dragonfly_art.h"
#include "game/creatures/earwig_art.h"
#include "game/creatures/mosquito_art.h"
#include "game/creatures/segment_art.h"
#include "game/creatures/spider_art.h"
#include "game/creatures/worm_art.h"
#include "game/player_art.h"

namespace sprite_contrast {

constexpr int turns = 7;             // the game colours repeat after seven level changes
constexpr uint8_t zone_entry = 255;  // the player zone's ground, the same on every level
constexpr double needed_ratio = 3.0; // WCAG 2's least contrast for graphics

struct Sprite {
    const char* kind;  // one line of the contrast table per kind
    const char* image; // which of the kind's images
    const uint8_t* pixels;
    int width, height;
};

// Every image that moves over the field: the chain, the seven other kinds and the shooter.
// The shot's colours, like the mushrooms' and the digits', are fixed by the game.
inline std::vector<Sprite> sprites() {
    return {
        {"chain", "right", segment_right_image, 8, 8},
        {"chain", "left", segment_left_image, 8, 8},
        {"chain", "down a", segment_down_image_a, 8, 8},
        {"chain", "down b", segment_down_image_b, 8, 8},
        {"chain", "up a", segment_up_image_a, 8, 8},
        {"chain", "up b", segment_up_image_b, 8, 8},
        {"spider", "0", spider_images[0], 16, 8},
        {"spider", "1", spider_images[1], 16, 8},
        {"spider", "2", spider_images[2], 16, 8},
        {"mosquito", "left", mosquito_left_image, 8, 8},
        {"mosquito", "right", mosquito_right_image, 8, 8},
        {"bee", "0", bee_images[0], 8, 8},
        {"bee", "1", bee_images[1], 8, 8},
        {"dragonfly", "0", dragonfly_images[0], 16, 8},
        {"dragonfly", "1", dragonfly_images[1], 16, 8},
        {"beetle", "right 0", beetle_images[0], 8, 8},
        {"beetle", "right 1", beetle_images[1], 8, 8},
        {"beetle", "left 0", beetle_images[2], 8, 8},
        {"beetle", "left 1", beetle_images[3], 8, 8},
        {"earwig", "right 0", earwig_images[0], 16, 8},
        {"earwig", "right 1", earwig_images[1], 16, 8},
        {"earwig", "left 0", earwig_images[2], 16, 8},
        {"earwig", "left 1", earwig_images[3], 16, 8},
        {"worm", "right 0", worm_images[0], 16, 8},
        {"worm", "right 1", worm_images[1], 16, 8},
        {"worm", "left 0", worm_images[2], 16, 8},
        {"worm", "left 1", worm_images[3], 16, 8},
        {"shooter", "loaded", player_loaded_image, 8, 8},
        {"shooter", "empty", player_empty_image, 8, 8},
    };
}

// The palette entry most of the image's pixels use (0, transparent, aside); the lower
// entry where two are used equally often.
inline uint8_t main_colour(const Sprite& sprite) {
    std::array<int, 256> uses{};
    for (int i = 0; i < sprite.width * sprite.height; ++i)
        if (sprite.pixels[i] != 0) ++uses[sprite.pixels[i]];
    int best = 0;
    for (int c = 1; c < 256; ++c)
        if (uses[size_t(c)] > uses[size_t(best)]) best = c;
    return uint8_t(best);
}

// The entries that make up a large part of the image: its main colour first, then every
// other entry that at least a quarter of its drawn pixels use, from the lowest.
inline std::vector<uint8_t> large_colours(const Sprite& sprite) {
    std::array<int, 256> uses{};
    int drawn = 0;
    for (int i = 0; i < sprite.width * sprite.height; ++i)
        if (sprite.pixels[i] != 0) ++uses[sprite.pixels[i]], ++drawn;
    const uint8_t main = main_colour(sprite);
    std::vector<uint8_t> out = {main};
    for (int c = 1; c < 256; ++c)
        if (c != main && uses[size_t(c)] > 0 && 4 * uses[size_t(c)] >= drawn)
            out.push_back(uint8_t(c));
    return out;
}

// Relative luminance of a six-bit VGA colour as the screen shows it: each level v becomes
// the byte v * 255 / 63, which sRGB then linearises.
inline double luminance(const uint8_t rgb[3]) {
    auto linear = [](uint8_t level) {
        const double s = double((level & 63) * 255 / 63) / 255.0;
        return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(rgb[0]) + 0.7152 * linear(rgb[1]) + 0.0722 * linear(rgb[2]);
}

// WCAG 2's contrast ratio, 1 (none) to 21 (white on black).
inline double contrast(const uint8_t a[3], const uint8_t b[3]) {
    const double la = luminance(a), lb = luminance(b);
    return (std::fmax(la, lb) + 0.05) / (std::fmin(la, lb) + 0.05);
}

inline double against_black(const uint8_t rgb[3]) {
    const uint8_t black[3] = {0, 0, 0};
    return contrast(rgb, black);
}

} // namespace sprite_contrast
