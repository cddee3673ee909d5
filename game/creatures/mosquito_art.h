// The mosquito, 8 x 8 row-major, 0 transparent, with an all-0 outer ring.
#pragma once
#include <cstdint>

extern const uint8_t mosquito_left_image[64];
extern const uint8_t mosquito_right_image[64]; // the left image mirrored
