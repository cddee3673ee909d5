// What the walkers that come in from beyond the side edges share.
#include "game/creatures/crossing.h"

const uint8_t* other_frame(const uint8_t* image, const uint8_t* first_image, int image_bytes) {
    long index = (image - first_image) / image_bytes;
    return first_image + (index ^ 1) * image_bytes;
}
