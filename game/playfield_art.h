// The eleven cell bitmaps, 8 x 8 row-major palette indices.
#pragma once
#include <cstdint>

// Values 1..5 at index value - 1: the open field (rows 1..17), 0 shows black.
extern const uint8_t field_bitmaps[5][64];
// The same in the player zone (rows 18..24): every 0 of the field art is colour 255.
extern const uint8_t zone_bitmaps[5][64];
extern const uint8_t zone_empty_bitmap[64];
