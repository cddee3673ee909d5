// Turns the machine's display state into pixels or text.
#include "machine/core/render.h"

#include <algorithm>
#include <cstring>

#include "machine/console.h"
#include "machine/core/core.h"
#include "machine/core/cp437.h"
#include "machine/core/fonts.h"
#include "machine/core/text.h"
#include "machine/mouse.h"
#include "machine/timer.h"
#include "machine/video.h"

namespace machine::core {
namespace {

// Draws the current video mode into a Picture, sums the same state up as a hash, and writes the
// text screen out as UTF-8. Drawing and hashing each branch on the mode: mode_vga_256 reads the
// shown pixels, DAC and mouse pointer, any other mode reads the console's cells and cursor.
// Nothing here changes the machine, so a call reflects its state at that moment. What one of the
// two branches draws should also enter the hash, or a changed screen could pass for an unchanged
// one.
constexpr uint32_t text_rgb[16] = {0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA,
                                   0xAA5500, 0xAAAAAA, 0x555555, 0x5555FF, 0x55FF55, 0x55FFFF,
                                   0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// The driver's arrow: 1 outline (black), 2 fill (white).
constexpr uint8_t arrow[12][8] = {
    {1, 0, 0, 0, 0, 0, 0, 0}, {1, 1, 0, 0, 0, 0, 0, 0}, {1, 2, 1, 0, 0, 0, 0, 0},
    {1, 2, 2, 1, 0, 0, 0, 0}, {1, 2, 2, 2, 1, 0, 0, 0}, {1, 2, 2, 2, 2, 1, 0, 0},
    {1, 2, 2, 2, 2, 2, 1, 0}, {1, 2, 2, 2, 2, 1, 1, 1}, {1, 2, 1, 2, 2, 1, 0, 0},
    {1, 1, 0, 1, 2, 2, 1, 0}, {0, 0, 0, 1, 2, 2, 1, 0}, {0, 0, 0, 0, 1, 1, 0, 0}};

void render_graphics(Picture& out) {
    out.width = vga_width;
    out.height = vga_height;
    out.rgb.assign(size_t(out.width) * out.height, 0);
    // With the display off the picture stays black, and the pointer is left out too.
    if (!shown_display_on()) return;
    const uint8_t* px = shown_pixels();
    const uint8_t* dac = shown_dac();
    uint32_t colours[256];
    for (int i = 0; i < 256; ++i) {
        // The DAC holds three bytes a colour, so widening the 256 entries once here leaves one
        // lookup for each pixel.
        colours[i] = uint32_t(dac_to_8bit(dac[3 * i])) << 16 |
                     uint32_t(dac_to_8bit(dac[3 * i + 1])) << 8 | dac_to_8bit(dac[3 * i + 2]);
    }
    for (size_t i = 0; i < out.rgb.size(); ++i)
        out.rgb[i] = colours[px[i]];
    if (!mouse_pointer_visible()) return;
    // The pointer's x runs at twice the picture's columns: 638 lands on column 319. Its y is used
    // as it is.
    int x0 = mouse_pointer_x() / 2, y0 = mouse_pointer_y();
    for (int r = 0; r < 12; ++r) {
        for (int c = 0; c < 8; ++c) {
            int x = x0 + c, y = y0 + r;
            // Arrow cells of 0 let the picture through, and the arrow is clipped at the right and
            // bottom edges, where x or y would otherwise index past its row or the picture.
            if (!arrow[r][c] || x >= vga_width || y >= vga_height) continue;
            out.rgb[size_t(y) * vga_width + x] = arrow[r][c] == 2 ? 0xFFFFFF : 0x000000;
        }
    }
}

void render_text(Picture& out, bool blink_on) {
    out.width = 640;
    out.height = 400;
    out.rgb.assign(size_t(out.width) * out.height, 0);
    int columns = console_columns();
    // 80 columns give 1, and 40 give 2, which doubles each glyph's width.
    int scale = 640 / (columns * 8);
    const TextCell* cells = console_cells();
    for (int row = 0; row < text_rows; ++row) {
        for (int col = 0; col < columns; ++col) {
            TextCell cell = cells[row * columns + col];
            uint32_t fg = text_rgb[cell.attribute & 15];
            // The background has only three bits because bit 7 is blink: 0x9E is yellow (14) on
            // blue (1), blinking.
            uint32_t bg = text_rgb[(cell.attribute >> 4) & 7];
            bool hidden = (cell.attribute & 0x80) && !blink_on;
            // The console counts rows and columns from 1, the loops from 0.
            bool cursor = blink_on && console_cursor_shape() == CursorShape::normal &&
                          row + 1 == console_row() && col + 1 == console_column();
            for (int r = 0; r < 16; ++r) {
                uint8_t bits = hidden ? 0 : font_8x16[cell.character][r];
                // The cursor is the bottom two of the cell's 16 lines, in the cell's own
                // foreground colour.
                if (cursor && r >= 14) bits = 0xFF;
                uint32_t* line = &out.rgb[size_t(row * 16 + r) * 640 + size_t(col * 8 * scale)];
                for (int c = 0; c < 8 * scale; ++c) {
                    // At scale 2, c = 0 and c = 1 both test bit 0x80, so each glyph bit covers two
                    // pixels.
                    line[c] = (bits & (0x80 >> (c / scale))) ? fg : bg;
                }
            }
        }
    }
}

// A quick 64-bit hash for telling frames apart (not for security).
class Hasher {
  public:
    void word(uint64_t w) {
        h_ ^= w * 0x87C37B91114253D5ull;
        h_ = (h_ << 31 | h_ >> 33) * 0x4CF5AD432745937Full;
    }
    // Takes eight bytes at a time through memcpy, which needs no alignment but makes the hash
    // depend on the host's byte order.
    void bytes(const uint8_t* p, size_t n) {
        size_t i = 0;
        for (; i + 8 <= n; i += 8) {
            uint64_t w;
            std::memcpy(&w, p + i, 8);
            word(w);
        }
        // The last word starts from the length, so inputs that differ only in trailing zero bytes
        // still differ. For n = 10 it is 10 << 16 | p[8] << 8 | p[9].
        uint64_t tail = n;
        for (; i < n; ++i)
            tail = tail << 8 | p[i];
        word(tail);
    }
    // Mixes a copy of the state, so the high bits reach the low ones and more words may still
    // follow.
    uint64_t value() const {
        uint64_t h = h_;
        h ^= h >> 33;
        h *= 0xFF51AFD7ED558CCDull;
        h ^= h >> 33;
        return h;
    }

  private:
    uint64_t h_ = 0x9E3779B97F4A7C15ull;
};

} // namespace

uint64_t screen_hash() {
    Hasher h;
    uint8_t mode = current_mode();
    h.word(mode);
    if (mode == mode_vga_256) {
        h.word(shown_display_on());
        // Pixels, palette and pointer can change behind a display that is off without changing the
        // hash.
        if (!shown_display_on()) return h.value();
        h.bytes(shown_pixels(), vga_memory_bytes);
        h.bytes(shown_dac(), 768);
        h.word(mouse_pointer_visible());
        // The position is hashed as it is drawn, with x halved: moving from x = 100 to 101 moves
        // nothing on the screen and keeps the hash.
        if (mouse_pointer_visible())
            h.word(uint64_t(uint32_t(mouse_pointer_x() / 2)) << 32 | uint32_t(mouse_pointer_y()));
        return h.value();
    }
    int columns = console_columns();
    h.word(uint64_t(columns));
    h.bytes(reinterpret_cast<const uint8_t*>(console_cells()),
            sizeof(TextCell) * size_t(columns) * text_rows);
    bool cursor = console_cursor_shape() == CursorShape::normal;
    h.word(cursor);
    if (cursor) h.word(uint64_t(console_row()) << 32 | uint32_t(console_column()));
    // The phase goes in whether or not a cell blinks, so a still text screen alternates between
    // two hashes.
    h.word(blink_phase());
    return h.value();
}

bool blink_phase() {
    // The VGA blinks every 16 frames: on for 16, off for 16.
    return (retrace_index_at(now()) / 16) % 2 == 0;
}

void render(Picture& out, bool blink_on) {
    if (current_mode() == mode_vga_256)
        render_graphics(out);
    else
        render_text(out, blink_on);
}

// Keeps trailing spaces, so each line has as many characters as the screen has columns; a cell
// holding 0 becomes a space.
std::string text_dump() {
    std::string s;
    int columns = console_columns();
    const TextCell* cells = console_cells();
    for (int row = 0; row < text_rows; ++row) {
        std::string line;
        for (int col = 0; col < columns; ++col) {
            uint8_t ch = cells[row * columns + col].character;
            append_utf8(line, ch == 0 ? ' ' : cp437_unicode[ch]);
        }
        s += line;
        s += '\n';
    }
    return s;
}

std::string terminal_text(bool ansi, int width) {
    // Red and blue swap bits between the two orders: VGA 4 (red) is ANSI 1.
    constexpr int ansi_colour[8] = {0, 4, 2, 6, 1, 5, 3, 7}; // VGA order to ANSI order
    std::string s;
    int columns = console_columns();
    // A width of zero or less still shows one column.
    int shown = std::min(columns, std::max(width, 1));
    const TextCell* cells = console_cells();
    // With the cursor on row 1 there is nothing above it, and the result is empty.
    for (int row = 0; row < console_row() - 1 && row < text_rows; ++row) {
        std::string line;
        // Matches no attribute, so each row sets its colours anew after the reset that ended the
        // row before.
        int last = -1;
        for (int col = 0; col < shown; ++col) {
            TextCell cell = cells[row * columns + col];
            if (ansi && cell.attribute != last) {
                int fg = cell.attribute & 15, bg = (cell.attribute >> 4) & 7;
                // The leading 0 clears the bold of an earlier bright cell. Attribute 0x1E gives
                // 0;1;33;44, and the blink bit is dropped.
                line += "\x1b[0;" + std::string(fg > 7 ? "1;" : "") +
                        std::to_string(30 + ansi_colour[fg & 7]) + ";" +
                        std::to_string(40 + ansi_colour[bg]) + "m";
                last = cell.attribute;
            }
            append_utf8(line, cell.character == 0 ? ' ' : cp437_unicode[cell.character]);
        }
        if (ansi) {
            line += "\x1b[0m";
        } else {
            // Only plain text is trimmed; with colours, trailing spaces may carry a visible
            // background.
            while (!line.empty() && line.back() == ' ')
                line.pop_back();
        }
        s += line;
        s += '\n';
    }
    return s;
}

} // namespace machine::core
