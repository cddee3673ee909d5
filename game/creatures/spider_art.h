// The spider's three walking frames, 16 x 8 row-major (row * 16 + column), 0 transparent.
#pragma once
#include <cstdint>

extern const uint8_t spider_images[3][128];
