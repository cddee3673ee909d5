// Mode 0x13 and the text modes, display blanking, the retrace wait, the two off-screen
// buffers and the one way every sprite is drawn and erased.
#include "platform/video.h"

#include <algorithm>
#include <cstring>

#include "machine/dos.h"
#include "machine/video.h"

uint8_t* screen = nullptr;
uint8_t* background_buffer = nullptr;
uint8_t* picture_buffer = nullptr;

int16_t draw_x = 0, draw_y = 0;
uint8_t draw_pixel = 0;

bool allocate_frame_buffers() {
    background_buffer = static_cast<uint8_t*>(machine::dos_allocate(frame_bytes));
    picture_buffer = static_cast<uint8_t*>(machine::dos_allocate(frame_bytes));
    return background_buffer != nullptr && picture_buffer != nullptr;
}

namespace {

// The part of a box that lies in the window, as screen columns and rows, ends exclusive.
struct Window {
    int left, top, right, bottom;
    bool empty() const { return left >= right || top >= bottom; }
};

Window clip_box(int x, int y, int w, int h, int top_row) {
    return {std::max(x, 0), std::max({y, top_row, 0}), std::min(x + w, screen_width),
            std::min(y + h, screen_height)};
}

// Eight sprite pixels over eight background pixels at once: each byte of the result is
// the sprite's byte where that is nonzero, else the background's. No branch per pixel,
// since transparent and opaque pixels mix without a pattern.
uint64_t over_background(uint64_t sprite, uint64_t back) {
    constexpr uint64_t low_bits = 0x7f7f7f7f7f7f7f7full;
    constexpr uint64_t high_bits = 0x8080808080808080ull;
    const uint64_t nonzero = (((sprite & low_bits) + low_bits) | sprite) & high_bits;
    const uint64_t opaque = (nonzero >> 7) * 0xff;
    return sprite | (back & ~opaque);
}

} // namespace

void free_frame_buffers() {
    machine::dos_free(background_buffer);
    background_buffer = nullptr;
    machine::dos_free(picture_buffer);
    picture_buffer = nullptr;
}

void set_video_mode(uint8_t mode) {
    machine::bios_set_video_mode(mode);
    screen = machine::vga_memory();
}

void screen_off() {
    machine::bios_display_refresh(false);
}
void screen_on() {
    machine::bios_display_refresh(true);
}

// Always the start of the next retrace, even when called during one.
void wait_retrace() {
    machine::vga_wait_retrace_start();
}

// Colour 0 is transparent: the field behind the sprite shows through.
void draw_sprite(int16_t x, int16_t y, const uint8_t* bitmap, int16_t w, int16_t h) {
    for (draw_y = 0; draw_y < h; ++draw_y) {
        for (draw_x = 0; draw_x < w; ++draw_x) {
            draw_pixel = bitmap[draw_y * w + draw_x];
            int32_t at = int32_t(y + draw_y) * screen_width + (x + draw_x);
            screen[at] = draw_pixel != 0 ? draw_pixel : background_buffer[at];
        }
    }
}

void restore_background(int16_t x, int16_t y, int16_t w, int16_t h) {
    for (draw_y = y; draw_y < y + h; ++draw_y) {
        for (draw_x = x; draw_x < x + w; ++draw_x) {
            int32_t at = int32_t(draw_y) * screen_width + draw_x;
            screen[at] = background_buffer[at];
        }
    }
}

// The box is clipped once; each row is then a straight run.
void draw_sprite_clipped(int16_t x, int16_t y, const uint8_t* bitmap, int16_t w, int16_t h,
                         int16_t top_row) {
    const Window win = clip_box(x, y, w, h, top_row);
    if (win.empty()) return;
    const int width = win.right - win.left;
    const int start = win.top * screen_width + win.left;
    uint8_t* out = screen + start;
    const uint8_t* back = background_buffer + start;
    const uint8_t* in = bitmap + (win.top - y) * w + (win.left - x);
    for (int row = win.top; row < win.bottom; ++row) {
        int k = 0;
        for (; k + 8 <= width; k += 8) {
            uint64_t pixels, field;
            std::memcpy(&pixels, in + k, 8);
            std::memcpy(&field, back + k, 8);
            const uint64_t shown = over_background(pixels, field);
            std::memcpy(out + k, &shown, 8);
        }
        for (; k < width; ++k) {
            const uint8_t pixel = in[k];
            out[k] = pixel != 0 ? pixel : back[k];
        }
        out += screen_width;
        back += screen_width;
        in += w;
    }
}

void restore_background_clipped(int16_t x, int16_t y, int16_t w, int16_t h, int16_t top_row) {
    const Window win = clip_box(x, y, w, h, top_row);
    if (win.empty()) return;
    const size_t width = size_t(win.right - win.left);
    const int start = win.top * screen_width + win.left;
    uint8_t* out = screen + start;
    const uint8_t* back = background_buffer + start;
    for (int row = win.top; row < win.bottom; ++row) {
        std::memcpy(out, back, width);
        out += screen_width;
        back += screen_width;
    }
}
