// The mouse driver behind INT 33h, with a DOS driver's semantics in mode 0x13:
// horizontal units of half a pixel (0..639), vertical pixels (0..199), clamping ranges,
// mickeys turned into units by the ratio, per-button press records, a show/hide counter
// and the driver's own pointer drawn over the picture (never into video memory).
// Implemented in machine/core/mouse_driver.cpp.
#pragma once
#include <cstdint>

namespace machine {

struct MouseRegisters {
    uint16_t ax = 0;
    uint16_t bx = 0;
    uint16_t cx = 0;
    uint16_t dx = 0;
};

// Functions 0x00 reset, 0x01 show, 0x02 hide, 0x03 position and buttons, 0x04 set
// position, 0x05 press record, 0x07/0x08 ranges, 0x0F ratio, 0x13 double-speed threshold,
// 0x20 enable. The function number goes in ax; results come back in place.
void mouse_interrupt(MouseRegisters& registers);

// The pointer counter is visible (>= 0 after shows and hides) and where it points,
// in driver units. For the renderers and tests.
bool mouse_pointer_visible();
int mouse_pointer_x();
int mouse_pointer_y();

} // namespace machine
