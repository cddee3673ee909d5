// Edge-clipped drawing for the walkers that come in from beyond the side edges.
#include "game/creatures/crossing.h"

#include "platform/video.h"

namespace {

// The screen columns of a box that starts at x and is width wide.
struct Columns {
    int first;
    int end; // one past the last
};

Columns on_screen(int16_t x, int16_t width) {
    int first = x < 0 ? 0 : x;
    int end = x + width > screen_width ? screen_width : x + width;
    return {first, end};
}

} // namespace

void draw_clipped(int16_t x, int16_t y, const uint8_t* image, int16_t width, int16_t height) {
    Columns cols = on_screen(x, width);
    for (int r = 0; r < height; ++r) {
        int row_start = (y + r) * screen_width;
        for (int sx = cols.first; sx < cols.end; ++sx) {
            uint8_t pixel = image[r * width + (sx - x)];
            screen[row_start + sx] = pixel != 0 ? pixel : background_buffer[row_start + sx];
        }
    }
}

void restore_clipped(int16_t x, int16_t y, int16_t width, int16_t height) {
    Columns cols = on_screen(x, width);
    for (int r = 0; r < height; ++r) {
        int row_start = (y + r) * screen_width;
        for (int sx = cols.first; sx < cols.end; ++sx) {
            screen[row_start + sx] = background_buffer[row_start + sx];
        }
    }
}

const uint8_t* other_frame(const uint8_t* image, const uint8_t* first_image, int image_bytes) {
    long index = (image - first_image) / image_bytes;
    return first_image + (index ^ 1) * image_bytes;
}
