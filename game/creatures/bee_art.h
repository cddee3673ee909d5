// The bee's two images, 8 x 8 row-major, 0 transparent.
#pragma once
#include <cstdint>

extern const uint8_t bee_images[2][64];
