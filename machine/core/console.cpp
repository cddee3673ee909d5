// The console: conio-style text output at the cursor in the text modes (character cells)
// and in mode 0x13 (glyphs of the 8 x 8 font drawn into video memory, as the BIOS does).
#include "machine/console.h"

#include <cstring>

#include "machine/core/core.h"
#include "machine/core/fonts.h"
#include "machine/video.h"

namespace machine {
namespace {

// Rows are packed at the current width, not at 80: cell (column, row) is at (row - 1) * columns +
// column - 1, so row 2 starts at index 40 or 80. The 40-column modes use only the first 1000
// cells.
TextCell cells[80 * text_rows];
int columns = 80;
int cursor_column = 1;
int cursor_row = 1;
uint8_t foreground = 7;
uint8_t background = 0;
CursorShape shape = CursorShape::normal;
bool graphics = false;

// Mask 0x8F keeps the blink bit and the four colour bits, so bits 4 to 6 of the text colour cannot
// leak into the background: 0x8E on background 1 gives 0x9E.
uint8_t attribute() {
    return uint8_t((background & 7) << 4 | (foreground & 0x8F));
}

// Unchecked: the cell must lie within 40 x 25, or the write leaves the picture. All 64 pixels are
// written, which erases the glyph that was there.
void draw_glyph(int column, int row, uint8_t ch, uint8_t colour_fg, uint8_t colour_bg) {
    uint8_t* vram = vga_memory();
    for (int r = 0; r < 8; ++r) {
        uint8_t bits = core::font_8x8[ch][r];
        uint8_t* line = vram + ((row - 1) * 8 + r) * vga_width + (column - 1) * 8;
        for (int c = 0; c < 8; ++c)
            line[c] = (bits & (0x80 >> c)) ? colour_fg : colour_bg;
    }
}

void put_cell(int column, int row, uint8_t ch) {
    cells[(row - 1) * columns + (column - 1)] = TextCell{ch, attribute()};
    // The pixels take the whole text colour as a palette index, on 0; the background colour is
    // kept in the cell alone.
    if (graphics) draw_glyph(column, row, ch, foreground, 0);
}

void scroll_up() {
    std::memmove(cells, cells + columns, sizeof(TextCell) * columns * (text_rows - 1));
    for (int c = 0; c < columns; ++c)
        cells[(text_rows - 1) * columns + c] = {' ', attribute()};
    if (graphics) {
        uint8_t* vram = vga_memory();
        std::memmove(vram, vram + 8 * vga_width, vga_width * (vga_height - 8));
        std::memset(vram + vga_width * (vga_height - 8), 0, vga_width * 8);
    }
}

void new_line() {
    cursor_column = 1;
    if (++cursor_row > text_rows) {
        cursor_row = text_rows;
        scroll_up();
    }
}

void blank_cells(uint8_t attr) {
    for (auto& cell : cells)
        cell = TextCell{' ', attr};
}

} // namespace

namespace core {
void console_mode_set(uint8_t mode) {
    graphics = mode == mode_vga_256;
    columns = (mode == mode_text_40 || graphics) ? 40 : 80;
    cursor_column = cursor_row = 1;
    // The BIOS clears a text mode to light grey on black.
    blank_cells(graphics ? uint8_t(0) : uint8_t(0x07));
}
void console_reset() {
    foreground = 7;
    background = 0;
    shape = CursorShape::normal;
    console_mode_set(mode_text_80);
}
} // namespace core

void console_clear_screen() {
    core::service();
    blank_cells(graphics ? uint8_t(0) : attribute());
    if (graphics) std::memset(vga_memory(), 0, vga_memory_bytes);
    cursor_column = cursor_row = 1;
}

void console_goto(int column, int row) {
    core::service();
    if (column < 1 || column > columns || row < 1 || row > text_rows) return; // as gotoxy
    cursor_column = column;
    cursor_row = row;
}

int console_column() {
    return cursor_column;
}
int console_row() {
    return cursor_row;
}

void console_clear_to_end_of_row() {
    core::service();
    // The cursor stays where it is.
    for (int c = cursor_column; c <= columns; ++c) {
        cells[(cursor_row - 1) * columns + (c - 1)] = TextCell{' ', attribute()};
        if (graphics) draw_glyph(c, cursor_row, ' ', 0, 0);
    }
}

void console_text_colour(uint8_t colour) {
    foreground = colour;
}
void console_text_background(uint8_t colour) {
    background = colour & 7;
}
void console_cursor(CursorShape s) {
    shape = s;
}
CursorShape console_cursor_shape() {
    return shape;
}

void console_write(const char* bytes, size_t count) {
    core::service();
    for (size_t i = 0; i < count; ++i) {
        uint8_t ch = uint8_t(bytes[i]);
        switch (ch) {
        case '\n':
            new_line();
            break;
        case '\r':
            cursor_column = 1;
            break;
        case '\a':
            break;
        case '\b':
            // Backspace only moves the cursor, stopping at column 1; the character there stays
            // until overwritten.
            if (cursor_column > 1) --cursor_column;
            break;
        default:
            put_cell(cursor_column, cursor_row, ch);
            // Wrapping at once keeps the cursor on a valid cell for the next put_cell, so a
            // character in the last column of row 25 scrolls the screen immediately.
            if (++cursor_column > columns) new_line();
        }
    }
}

int console_columns() {
    return columns;
}
const TextCell* console_cells() {
    return cells;
}

void delay_ms(unsigned milliseconds) {
    core::service();
    // Widened before multiplying, so long waits do not overflow 32 bits. Input does not shorten
    // the wait, but closing the window ends it, the first time by throwing WindowClosed.
    core::sleep_until(core::now() + uint64_t(milliseconds) * pit_input_hz / 1000, false);
}

} // namespace machine
