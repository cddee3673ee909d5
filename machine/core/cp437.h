// Code page 437 and Unicode, both ways.
#pragma once
#include <cstdint>

namespace machine::core {

extern const uint16_t cp437_unicode[256];
// The byte that shows `code_point`, or -1 when code page 437 has none.
int cp437_from_unicode(uint32_t code_point);

} // namespace machine::core
