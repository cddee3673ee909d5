// The status line's digits "0" to "9": 8 x 8, colour 15 strokes on colour 0, opaque.
#pragma once
#include <cstdint>

extern const uint8_t digit_font[10][64];
