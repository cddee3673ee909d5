// The beetle: two walking frames facing right (0, 1) and the same mirrored (2, 3),
// 8 x 8 row-major, 0 transparent.
#pragma once
#include <cstdint>

extern const uint8_t beetle_images[4][64];
