// The screen, the two off-screen buffers, the sprite convention, the retrace wait,
// and the palettes.
#pragma once
#include <cstdint>

constexpr int screen_width = 320;
constexpr int screen_height = 200;
constexpr uint32_t frame_bytes = 64000;

extern uint8_t* screen;            // mode 0x13 display memory, once it is set
extern uint8_t* background_buffer; // the field's picture
extern uint8_t* picture_buffer;    // the decoded title picture

extern int16_t draw_x, draw_y;
extern uint8_t draw_pixel;

// Allocates both buffers (at start-up); false when either cannot be had.
bool allocate_frame_buffers();
void free_frame_buffers();

void set_video_mode(uint8_t mode);
void screen_off();
void screen_on();
void wait_retrace();

// Writes the nonzero pixels of a row-major w x h bitmap and shows the background where
// it is 0. No clipping: callers keep to the screen.
void draw_sprite(int16_t x, int16_t y, const uint8_t* bitmap, int16_t w = 8, int16_t h = 8);
void restore_background(int16_t x, int16_t y, int16_t w, int16_t h);

// The same two over only the part of the w x h box at (x, y) that lies in columns 0..319
// and rows top_row..199, for creatures that come in from beyond an edge (top_row 8 keeps
// them off the status line). Nothing is touched when none of the box is in that window.
void draw_sprite_clipped(int16_t x, int16_t y, const uint8_t* bitmap, int16_t w, int16_t h,
                         int16_t top_row);
void restore_background_clipped(int16_t x, int16_t y, int16_t w, int16_t h, int16_t top_row);

// Six-bit levels of entry i of the ramp that starts at base: 0, 7, 11, ..., 63.
uint8_t ramp_value(int base, int i);

class Palette {
  public:
    uint8_t rgb[256][3];
    static void clear();
    static void build_title();
    static void build_game();
    static void load();
    static void rotate_level();
};
extern Palette palette;
