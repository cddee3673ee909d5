// The mushroom grid and its redraw list, new fields, the one-row field scrolls and the
// field's picture in background_buffer. Only this file writes background_buffer.
#include "game/playfield.h"

#include <cstring>

#include "game/game_state.h"
#include "game/playfield_art.h"
#include "platform/timer.h"
#include "platform/video.h"

uint8_t mushroom_grid[grid_columns * grid_rows];
RedrawEntry redraw_list[redraw_slots];
int16_t redraw_count = 0;
int16_t field_mushroom_count = 125;

namespace {

constexpr int cell_size = 8;
constexpr int field_top_row = 1;
constexpr int bottom_row = grid_rows - 1;
constexpr int row_bytes = screen_width * cell_size; // one row of cells, in pixels

// The bitmap a cell of this value shows at this row, or nullptr for an empty field
// cell, which is painted black.
const uint8_t* cell_bitmap(int row, uint8_t value) {
    if (row < zone_top_row) return value == 0 ? nullptr : field_bitmaps[value - 1];
    return value == 0 ? zone_empty_bitmap : zone_bitmaps[value - 1];
}

// Cells are opaque: all 64 pixels go to the screen and to the background.
void paint_cell(int column, int row, const uint8_t* bitmap) {
    const int at = row * row_bytes + column * cell_size;
    uint8_t* shown = screen + at;
    uint8_t* back = background_buffer + at;
    for (int r = 0; r < cell_size; ++r) {
        if (bitmap) {
            std::memcpy(shown, bitmap + r * cell_size, cell_size);
            std::memcpy(back, bitmap + r * cell_size, cell_size);
        } else {
            std::memset(shown, 0, cell_size);
            std::memset(back, 0, cell_size);
        }
        shown += screen_width;
        back += screen_width;
    }
}

void append_row(int row) {
    for (int c = 0; c < grid_columns; ++c)
        append_redraw(int16_t(c), int16_t(row), grid_cell(c, row));
}

} // namespace

void append_redraw(int16_t column, int16_t row, uint8_t value) {
    // The list holds at most redraw_slots - 1 entries (slot 0 is never used). Nothing in
    // play comes near that, but should it ever fill, it is drawn at once rather than
    // written past its end or losing a change: every cell change still reaches the grid
    // and the screen, only a little earlier than the start of the next frame.
    if (redraw_count >= redraw_slots - 1) Playfield::draw_redraw_list();
    ++redraw_count;
    redraw_list[redraw_count] = RedrawEntry{column, row, value};
}

Playfield::Playfield() {
    redraw_count = 0;
    std::memset(mushroom_grid, 0, sizeof mushroom_grid);
}

void Playfield::draw_redraw_list() {
    while (redraw_count != 0) {
        const RedrawEntry& entry = redraw_list[redraw_count];
        --redraw_count;
        // An entry off the grid has no cell to change or draw.
        if (entry.column < 0 || entry.column >= grid_columns || entry.row < 0 ||
            entry.row >= grid_rows || entry.value > 5)
            continue;
        grid_cell(entry.column, entry.row) = entry.value;
        paint_cell(entry.column, entry.row, cell_bitmap(entry.row, entry.value));
    }
}

void Playfield::draw_top_row() {
    for (int c = 0; c < grid_columns; ++c) {
        uint8_t value = grid_cell(c, field_top_row);
        paint_cell(c, field_top_row, value == 0 ? nullptr : field_bitmaps[value - 1]);
    }
}

void new_field() {
    seed_random();
    std::memset(background_buffer, 0, frame_bytes);
    std::memset(mushroom_grid, 0, sizeof mushroom_grid);
    // Entries the last game left pending (a segment shot as it ended) are its own.
    redraw_count = 0;
    for (int r = zone_top_row; r < grid_rows; ++r)
        append_row(r);
    Playfield::draw_redraw_list();
    for (int i = 0; i < field_mushroom_count; ++i) {
        // Three draws in this order: column, row, strength.
        int16_t column = random_below(grid_columns);
        int16_t row = int16_t(random_below(grid_rows - 2) + 1);
        uint8_t value = uint8_t(random_below(4) + 1);
        append_redraw(column, row, value);
    }
    Playfield::draw_redraw_list();
}

void scroll_field_up() {
    // Row 24 stays, so rows 23 and 24 end up alike; the old row 1 is gone.
    for (int r = field_top_row; r < bottom_row; ++r)
        for (int c = 0; c < grid_columns; ++c)
            grid_cell(c, r) = grid_cell(c, r + 1);
    scroll_background(0);
    --field_up_requests;
    // Row 17 came up from the player zone: repaint it in the field style.
    append_row(zone_top_row - 1);
    Playfield::draw_redraw_list();
}

void scroll_field_down() {
    // Row 24 stays; the old row 23 is gone.
    for (int r = bottom_row - 1; r > field_top_row; --r)
        for (int c = 0; c < grid_columns; ++c)
            grid_cell(c, r) = grid_cell(c, r - 1);
    // Nine chances in a hundred of a whole mushroom per cell of the new top row.
    for (int c = 0; c < grid_columns; ++c)
        grid_cell(c, field_top_row) = random_below(100) > 90 ? 4 : 0;
    scroll_background(1);
    Playfield::draw_top_row();
    --field_down_requests;
    // Row 18 came down from the open field: repaint it in the zone style.
    append_row(zone_top_row);
    Playfield::draw_redraw_list();
}

void scroll_background(int direction) {
    // Field rows 1..23 of the picture (pixel rows 8..191) move one cell row; the status
    // line and row 24 stay where they are.
    uint8_t* moved = background_buffer + row_bytes;
    size_t bytes = size_t(bottom_row - 1) * row_bytes;
    if (direction == 0)
        std::memmove(moved, moved + row_bytes, bytes);
    else
        std::memmove(moved, moved - row_bytes, bytes);
    std::memcpy(screen + row_bytes, moved, bytes);
}

void show_background() {
    std::memcpy(screen + row_bytes, background_buffer + row_bytes, frame_bytes - row_bytes);
}

int player_zone_has_mushrooms() {
    for (int c = 0; c < grid_columns; ++c)
        for (int r = zone_top_row; r < grid_rows; ++r)
            if (grid_cell(c, r) != 0) return 1;
    return 0;
}
