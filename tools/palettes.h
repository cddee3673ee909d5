// The game's two 256-colour palettes and the level rotation, as VGA levels 0..63, for the
// tools that need to see or match colours (the title picture's generator, the art preview).
#pragma once
#include <array>
#include <cstdint>

struct Rgb {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
};
using PaletteColours = std::array<Rgb, 256>;

// Entry i of the 16-entry ramp that starts at `base`: 0, then 4k + 3 for k = i - base.
uint8_t ramp_value(int base, int i);
PaletteColours title_colours();
PaletteColours game_colours();
// The game colours after `levels` level changes: every change moves entries 0..223 down by
// 32 places, so entry k shows what entry (k + 32) mod 224 showed before.
PaletteColours rotated(const PaletteColours& colours, int levels);
