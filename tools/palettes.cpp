// The palette formulas: sixteen ramps of sixteen entries for the title, six colour pairs, a
// grey ramp and black for play, and the fixed dark brown at 255 in both.
#include "tools/palettes.h"

namespace {

// How one channel of a ramp follows v, the ramp's brightness.
enum class Channel { zero, full, up, down };

// Expects v in 0..63; a larger v would wrap in the down case, where 63 - v goes negative before
// the cast.
uint8_t channel_level(Channel channel, uint8_t v) {
    switch (channel) {
    case Channel::zero:
        return 0;
    case Channel::full:
        return 63;
    case Channel::up:
        return v;
    case Channel::down:
        return static_cast<uint8_t>(63 - v);
    }
    return 0;
}

struct Ramp {
    Channel red, green, blue;
};

// Writes entries 0 to 16 * count - 1 and leaves the others as they were, so count may be at most
// 16. With title ramp 4, entry 73 has k = 9 and v = 39, giving {0, 0, 39}.
void fill_ramps(PaletteColours& colours, const Ramp* ramps, int count) {
    for (int b = 0; b < count; ++b)
        for (int k = 0; k < 16; ++k) {
            const int i = 16 * b + k;
            const uint8_t v = ramp_value(16 * b, i);
            colours[i] = {channel_level(ramps[b].red, v), channel_level(ramps[b].green, v),
                          channel_level(ramps[b].blue, v)};
        }
}

constexpr Rgb dark_brown{16, 11, 11};

} // namespace

uint8_t ramp_value(int base, int i) {
    const int k = i - base;
    // The steps run 0, 7, 11 up to 63 at k = 15, so a ramp ends exactly at the top VGA level.
    return static_cast<uint8_t>(k == 0 ? 0 : 4 * k + 3);
}

PaletteColours title_colours() {
    using C = Channel;
    const Ramp ramps[16] = {
        {C::up, C::zero, C::zero},   {C::full, C::up, C::up},     {C::zero, C::up, C::zero},
        {C::up, C::full, C::up},     {C::zero, C::zero, C::up},   {C::up, C::up, C::full},
        {C::full, C::down, C::zero}, {C::full, C::zero, C::up},   {C::down, C::full, C::zero},
        {C::zero, C::full, C::up},   {C::zero, C::down, C::full}, {C::up, C::zero, C::full},
        {C::up, C::up, C::up},       {C::full, C::full, C::down}, {C::up, C::zero, C::up},
        {C::down, C::up, C::full}};
    PaletteColours colours{};
    fill_ramps(colours, ramps, 16);
    // Must follow fill_ramps, whose last ramp also writes entry 255.
    colours[255] = dark_brown;
    return colours;
}

PaletteColours game_colours() {
    using C = Channel;
    // Each pair climbs from black to a pure hue, then from that hue to white, so entries 15 and 16
    // are both {63, 0, 0}. A pair spans 32 entries, the step used by rotated().
    const Ramp ramps[12] = {
        {C::up, C::zero, C::zero}, {C::full, C::up, C::up},   {C::zero, C::up, C::zero},
        {C::up, C::full, C::up},   {C::zero, C::zero, C::up}, {C::up, C::up, C::full},
        {C::up, C::up, C::zero},   {C::full, C::full, C::up}, {C::zero, C::up, C::up},
        {C::up, C::full, C::full}, {C::up, C::zero, C::up},   {C::full, C::up, C::full}};
    PaletteColours colours{};
    fill_ramps(colours, ramps, 12);
    for (int i = 192; i < 224; ++i) {
        // Doubling gives 60 at entry 222 but only 62 at 223, so the last entry is set to full
        // white.
        const uint8_t g = i == 223 ? 63 : static_cast<uint8_t>(2 * (i - 192));
        colours[i] = {g, g, g};
    }
    for (int i = 224; i < 255; ++i)
        colours[i] = {0, 0, 0};
    colours[255] = dark_brown;
    return colours;
}

PaletteColours rotated(const PaletteColours& colours, int levels) {
    PaletteColours out = colours;
    for (int n = 0; n < levels; ++n) {
        // The copy is needed because entries 192..223 take the old 0..31, which the loop has
        // already overwritten by then. Entries from 224 up stay put.
        const PaletteColours before = out;
        for (int k = 0; k < 224; ++k)
            out[k] = before[(k + 32) % 224];
    }
    return out;
}
