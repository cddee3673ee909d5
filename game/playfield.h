// The 40 x 25 mushroom grid, the redraw list through which every cell change is made,
// new fields, the one-row scrolls and the field's picture in background_buffer.
#pragma once
#include <cstdint>

constexpr int grid_columns = 40;
constexpr int grid_rows = 25;
constexpr int zone_top_row = 18; // the player zone: rows 18..24, pixels 144..199
constexpr int redraw_slots = 1120;

// Cell (c, r) at c * 25 + r: 0 empty, 1..4 hits left, 5 hardened.
extern uint8_t mushroom_grid[grid_columns * grid_rows];
inline uint8_t& grid_cell(int column, int row) {
    return mushroom_grid[column * grid_rows + row];
}

struct RedrawEntry {
    int16_t column;
    int16_t row;
    uint8_t value;
};
extern RedrawEntry redraw_list[redraw_slots];
extern int16_t redraw_count;
extern int16_t field_mushroom_count;

// The append protocol: ++redraw_count, then the entry into that slot. The grid takes
// the value when the list is drawn.
void append_redraw(int16_t column, int16_t row, uint8_t value);

class Playfield {
  public:
    Playfield();
    static void draw_redraw_list();
    static void draw_top_row();
};
extern Playfield playfield;

void new_field();
void scroll_field_up();
void scroll_field_down();
void scroll_background(int direction);
void show_background();
int player_zone_has_mushrooms();
