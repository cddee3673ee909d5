// The worm: two crawling frames facing right (0, 1) and the same mirrored (2, 3),
// 16 x 8 row-major, 0 transparent.
#pragma once
#include <cstdint>

extern const uint8_t worm_images[4][128];
