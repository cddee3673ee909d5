// The VGA: mode 0x13 memory, the DAC, refresh on and off, the retrace timing, and the
// video BIOS services the game asks for.
#include "machine/video.h"

#include <cstring>

#include "machine/core/core.h"
#include "machine/host.h"
#include "machine/timer.h"

namespace machine {
namespace {

uint8_t memory[vga_memory_bytes];
uint8_t dac[768];
bool display_on = true;
uint8_t mode = mode_text_80;

uint8_t shown[vga_memory_bytes];
bool picture_watched = true;
uint8_t shown_palette[768];
bool shown_on = true;

// Mode 0x13: 449 lines a frame, of which the vertical sync takes 2 (about 64 us).
constexpr uint64_t retrace_cycles = pit_input_hz * 2 / 449 / 70;
// Retrace n begins at n / 70.086 s: exact in integers as n * 1193182000 / 70086.
constexpr uint64_t retrace_numerator = uint64_t(pit_input_hz) * 1000;
constexpr uint64_t retrace_denominator = 70086;

// The BIOS's power-on colours for the first 16 registers, in 6-bit levels.
constexpr uint8_t ega_colours[16][3] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                                        {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                                        {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                                        {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};

void default_dac() {
    std::memset(dac, 0, sizeof dac);
    for (int i = 0; i < 16; ++i)
        std::memcpy(dac + 3 * i, ega_colours[i], 3);
    for (int i = 0; i < 16; ++i)
        std::memset(dac + 3 * (16 + i), i * 4 + (i == 15 ? 3 : 0), 3);
}

} // namespace

namespace core {

// Exact for every index and time: each product is split at the divisor, so that no
// intermediate value overflows (a time of a quarter of 2^64 cycles, a recording's
// word, would otherwise wrap). A start beyond 2^64 cycles reads as the last cycle.
uint64_t retrace_start_cycles(uint64_t index) {
    uint64_t whole = index / retrace_denominator, part = index % retrace_denominator;
    if (whole > (UINT64_MAX - retrace_numerator) / retrace_numerator) return UINT64_MAX;
    return whole * retrace_numerator + part * retrace_numerator / retrace_denominator;
}

uint64_t retrace_index_at(uint64_t cycles) {
    // The largest n with n * num / den <= cycles: with cycles = q * num + r, that is
    // q * den + r * den / num, give or take one.
    uint64_t n = cycles / retrace_numerator * retrace_denominator +
                 cycles % retrace_numerator * retrace_denominator / retrace_numerator;
    while (retrace_start_cycles(n + 1) <= cycles && retrace_start_cycles(n + 1) != UINT64_MAX)
        ++n;
    while (n > 0 && retrace_start_cycles(n) > cycles)
        --n;
    return n;
}

void vga_reset() {
    std::memset(memory, 0, sizeof memory);
    std::memset(shown, 0, sizeof shown);
    default_dac();
    std::memcpy(shown_palette, dac, sizeof dac);
    display_on = shown_on = true;
    mode = mode_text_80;
}

uint8_t current_mode() {
    return mode;
}
const uint8_t* shown_pixels() {
    return shown;
}
const uint8_t* shown_dac() {
    return shown_palette;
}
bool shown_display_on() {
    return shown_on;
}

void set_picture_watched(bool watched) {
    picture_watched = watched;
}

void latch_shown_frame() {
    if (!picture_watched) return;
    std::memcpy(shown, memory, sizeof memory);
    std::memcpy(shown_palette, dac, sizeof dac);
    shown_on = display_on;
}

} // namespace core

uint8_t* vga_memory() {
    return memory;
}

void bios_set_video_mode(uint8_t new_mode) {
    core::service();
    host::display_needed();
    mode = new_mode;
    std::memset(memory, 0, sizeof memory);
    default_dac();
    display_on = true;
    core::console_mode_set(new_mode);
    host::video_mode_set(new_mode);
}

uint8_t bios_video_mode() {
    return mode;
}

void bios_set_dac_block(uint16_t first, uint16_t count, const uint8_t* rgb) {
    core::service();
    for (uint32_t i = 0; i < count && first + i < 256; ++i) {
        for (int c = 0; c < 3; ++c)
            dac[3 * (first + i) + c] = rgb[3 * i + c] & 63;
    }
}

const uint8_t* vga_dac() {
    return dac;
}

void bios_display_refresh(bool on) {
    core::service();
    display_on = on;
}

bool vga_display_on() {
    return display_on;
}

uint8_t bios_display_combination(uint8_t* active_code) {
    core::service();
    host::display_needed();
    // A VGA answers the service; an EGA or older does not know it.
    switch (core::probes().video) {
    case 2:
        *active_code = 7;
        return 0x1A;
    case 3:
        *active_code = 8;
        return 0x1A;
    default:
        *active_code = 0;
        return 0;
    }
}

uint8_t bios_ega_information(uint8_t* colour_mono) {
    core::service();
    host::display_needed();
    switch (core::probes().video) {
    case 0:
        *colour_mono = 1;
        return 3; // EGA monochrome, 256 KB
    case 1:
        *colour_mono = 0;
        return 3; // EGA colour
    case 2:
        *colour_mono = 1;
        return 3;
    case 3:
        *colour_mono = 0;
        return 3;
    default:
        *colour_mono = 0;
        return 0x10; // no EGA: BL comes back unchanged
    }
}

bool vga_in_vertical_retrace() {
    core::service();
    uint64_t t = core::now();
    return t - core::retrace_start_cycles(core::retrace_index_at(t)) < retrace_cycles;
}

void vga_wait_retrace_start() {
    core::service();
    core::note_frame_wait();
    uint64_t t = core::now();
    core::sleep_until(core::retrace_start_cycles(core::retrace_index_at(t) + 1), false);
}

uint64_t vga_retrace_count() {
    return core::retrace_index_at(core::now());
}

} // namespace machine
