// Edge-clipped drawing for the walkers that come in from beyond the side edges.
#include "game/creatures/crossing.h"

#include "platform/video.h"

// The walkers keep to their bands, well clear of the status line and the bottom edge, so
// only the side edges clip them.
void draw_clipped(int16_t x, int16_t y, const uint8_t* image, int16_t width, int16_t height) {
    draw_sprite_clipped(x, y, image, width, height, 0);
}

void restore_clipped(int16_t x, int16_t y, int16_t width, int16_t height) {
    restore_background_clipped(x, y, width, height, 0);
}

const uint8_t* other_frame(const uint8_t* image, const uint8_t* first_image, int image_bytes) {
    long index = (image - first_image) / image_bytes;
    return first_image + (index ^ 1) * image_bytes;
}
