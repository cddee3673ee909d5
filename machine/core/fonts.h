// The code page 437 fonts, made at build time from console-setup's public-domain fonts.
// Row bytes, most significant bit leftmost.
#pragma once
#include <cstdint>

namespace machine::core {

extern const uint8_t font_8x8[256][8];
extern const uint8_t font_8x16[256][16];

} // namespace machine::core
