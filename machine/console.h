// The console of the run-time library: text output at the cursor in every mode, colours,
// cursor shape, and the millisecond wait. Implemented in machine/core/console.cpp.
#pragma once
#include <cstddef>
#include <cstdint>

namespace machine {

enum class CursorShape { hidden, normal };

struct TextCell {
    uint8_t character; // code page 437
    uint8_t attribute; // background << 4 | foreground, bit 7 blink
};
constexpr int text_rows = 25;

// Clears the screen (text modes: to the current background; mode 0x13: to colour 0)
// and homes the cursor.
void console_clear_screen();
// Columns and rows counted from 1, as conio does.
void console_goto(int column, int row);
int console_column();
int console_row();
// Clears from the cursor to the end of its row in the current colours.
void console_clear_to_end_of_row();
// 16 text colours, +128 blinks. Backgrounds use 0..7: higher values lose bit 3.
void console_text_colour(uint8_t colour);
void console_text_background(uint8_t colour);
void console_cursor(CursorShape shape);
// Writes code page 437 bytes at the cursor in the current colours. '\n' starts a new row,
// '\r' returns to column 1; the screen scrolls at the bottom. In mode 0x13 the characters
// are drawn with the 8 x 8 font into video memory, foreground in the text colour, as the
// BIOS teletype does.
void console_write(const char* bytes, size_t count);

// The text screen: 40 or 80 columns by 25 rows, row-major. In mode 0x13 the grid of
// 40 x 25 characters written since the mode was set (spaces elsewhere).
int console_columns();
const TextCell* console_cells();
CursorShape console_cursor_shape();

// Sleeps for the given number of milliseconds.
void delay_ms(unsigned milliseconds);

} // namespace machine
