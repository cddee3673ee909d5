// The earwig: two walking frames facing right (0, 1) and the same mirrored (2, 3),
// 16 x 8 row-major, 0 transparent.
#pragma once
#include <cstdint>

extern const uint8_t earwig_images[4][128];
