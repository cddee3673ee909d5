// The dragonfly's two wing positions, 16 x 8 row-major, 0 transparent.
#pragma once
#include <cstdint>

extern const uint8_t dragonfly_images[2][128];
