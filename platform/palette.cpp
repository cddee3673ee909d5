// The one palette object: the title colours, the game colours, and the rotation that
// gives each level new colours while the sprites keep their indices.
#include "machine/video.h"
#include "platform/video.h"

namespace {

constexpr uint8_t full = 63; // the VGA DAC's six-bit maximum
constexpr int ramp_entries = 16;
constexpr int rotating_entries = 224; // the six colour pairs and the grey ramp
constexpr int rotation_places = 32;   // two ramps a level: seven levels come full circle

// Entry 255: the empty cells of the player zone.
void set_dark_brown() {
    palette.rgb[255][0] = 16;
    palette.rgb[255][1] = 11;
    palette.rgb[255][2] = 11;
}

// How each colour channel runs along a ramp.
enum Channel : uint8_t { dark, lit, rise, fall }; // 0, 63, v, 63 - v
struct Ramp {
    Channel red, green, blue;
};

uint8_t level_of(Channel channel, uint8_t v) {
    switch (channel) {
    case dark:
        return 0;
    case lit:
        return full;
    case rise:
        return v;
    case fall:
        return uint8_t(full - v);
    }
    return 0;
}

void fill_ramps(const Ramp* ramps, int count) {
    for (int b = 0; b < count; ++b) {
        int base = b * ramp_entries;
        for (int i = base; i < base + ramp_entries; ++i) {
            uint8_t v = ramp_value(base, i);
            palette.rgb[i][0] = level_of(ramps[b].red, v);
            palette.rgb[i][1] = level_of(ramps[b].green, v);
            palette.rgb[i][2] = level_of(ramps[b].blue, v);
        }
    }
}

constexpr Ramp title_ramps[16] = {
    {rise, dark, dark}, // black to red
    {lit, rise, rise},  // red to white
    {dark, rise, dark}, // black to green
    {rise, lit, rise},  // green to white
    {dark, dark, rise}, // black to blue
    {rise, rise, lit},  // blue to white
    {lit, fall, dark},  // yellow to red
    {lit, dark, rise},  // red to magenta
    {fall, lit, dark},  // yellow to green
    {dark, lit, rise},  // green to cyan
    {dark, fall, lit},  // cyan to blue
    {rise, dark, lit},  // blue to magenta
    {rise, rise, rise}, // black to white
    {lit, lit, fall},   // white to yellow
    {rise, dark, rise}, // black to magenta
    {fall, rise, lit},  // magenta towards cyan
};

// Six colours, each from black to the full colour and on to white.
constexpr Ramp game_ramps[12] = {
    {rise, dark, dark}, {lit, rise, rise}, // red
    {dark, rise, dark}, {rise, lit, rise}, // green
    {dark, dark, rise}, {rise, rise, lit}, // blue
    {rise, rise, dark}, {lit, lit, rise},  // yellow
    {dark, rise, rise}, {rise, lit, lit},  // cyan
    {rise, dark, rise}, {lit, rise, lit},  // magenta
};

constexpr int grey_first = 192;
constexpr int grey_last = 223;
constexpr int black_last = 254;

} // namespace

Palette palette;

uint8_t ramp_value(int base, int i) {
    int k = i - base;
    return k == 0 ? 0 : uint8_t(4 * k + 3);
}

void Palette::clear() {
    for (auto& entry : palette.rgb)
        entry[0] = entry[1] = entry[2] = 0;
}

void Palette::build_title() {
    fill_ramps(title_ramps, 16);
    set_dark_brown(); // over the last step of the final ramp
}

void Palette::build_game() {
    fill_ramps(game_ramps, 12);
    for (int i = grey_first; i <= grey_last; ++i) {
        uint8_t g = i == grey_last ? full : uint8_t(2 * (i - grey_first));
        palette.rgb[i][0] = palette.rgb[i][1] = palette.rgb[i][2] = g;
    }
    for (int i = grey_last + 1; i <= black_last; ++i) {
        palette.rgb[i][0] = palette.rgb[i][1] = palette.rgb[i][2] = 0;
    }
    set_dark_brown();
}

// One BIOS call for the whole block, never entry by entry.
void Palette::load() {
    machine::bios_set_dac_block(0, 256, &palette.rgb[0][0]);
}

void Palette::rotate_level() {
    for (int step = 0; step < rotation_places; ++step) {
        uint8_t kept[3] = {palette.rgb[0][0], palette.rgb[0][1], palette.rgb[0][2]};
        for (int j = 1; j < rotating_entries; ++j) {
            for (int c = 0; c < 3; ++c)
                palette.rgb[j - 1][c] = palette.rgb[j][c];
        }
        for (int c = 0; c < 3; ++c)
            palette.rgb[rotating_entries - 1][c] = kept[c];
    }
    load();
}
