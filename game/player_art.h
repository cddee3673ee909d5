// The shooter (loaded and empty) and the shot, row-major palette indices, 0 transparent.
#pragma once
#include <cstdint>

extern const uint8_t player_loaded_image[64];
extern const uint8_t player_empty_image[64];
extern const uint8_t shot_image[16]; // 2 columns x 8 rows
