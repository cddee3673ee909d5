// What the display shows, as pixels and as text: shared by the window, the runner's
// captures and the terminal dump at the end.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace machine::core {

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint32_t> rgb; // 0x00RRGGBB, row-major
};

// The picture at the last retrace with the driver's pointer over it (mode 0x13:
// 320 x 200), or the text screen (640 x 400, 8 x 16 glyphs, 40 columns doubled).
// `blink_on` selects the phase of blinking characters and the cursor.
void render(Picture& out, bool blink_on);
// Whether blinking characters show at the machine's time (about 1.9 times a second).
bool blink_phase();

// A hash of what the display shows at the last retrace: everything the picture is made
// of (the frame, its palette and the pointer; or the text, its colours and the cursor),
// and nothing it does not show.
uint64_t screen_hash();

// The characters of the text screen, one line per row, as UTF-8.
std::string text_dump();
// The text screen as it should stay on a terminal after the window closes: rows 1 to
// the one above the cursor, with ANSI colours when `ansi`, each row cut to `width`
// columns (a terminal narrower than the screen would otherwise wrap them).
std::string terminal_text(bool ansi, int width = 80);

// Six-bit DAC level to eight bits.
inline uint8_t dac_to_8bit(uint8_t v) {
    return uint8_t((v & 63) * 255 / 63);
}

} // namespace machine::core
