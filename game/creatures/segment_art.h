// The chain's six segment images, 8 x 8 row-major, 0 transparent.
#pragma once
#include <cstdint>

extern const uint8_t segment_right_image[64];
extern const uint8_t segment_left_image[64]; // segment_right_image mirrored left to right
extern const uint8_t segment_down_image_a[64];
extern const uint8_t segment_down_image_b[64]; // down a mirrored left to right
extern const uint8_t segment_up_image_a[64];   // down a flipped top to bottom
extern const uint8_t segment_up_image_b[64];   // down b flipped top to bottom
