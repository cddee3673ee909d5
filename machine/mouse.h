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

// The driver's functions, by the number that goes in ax.
namespace mouse_function {
constexpr uint16_t reset = 0x00;              // ax comes back as mouse_driver_installed
constexpr uint16_t show = 0x01;               // the pointer's counter up (to 0 at most)
constexpr uint16_t hide = 0x02;               // and down
constexpr uint16_t position = 0x03;           // bx the buttons held, cx and dx the position
constexpr uint16_t set_position = 0x04;       // to cx, dx
constexpr uint16_t press_record = 0x05;       // of button bx: ax held, bx count, cx, dx
constexpr uint16_t horizontal_range = 0x07;   // cx to dx
constexpr uint16_t vertical_range = 0x08;     // cx to dx
constexpr uint16_t mickey_ratio = 0x0F;       // cx, dx mickeys per 8 pixels
constexpr uint16_t double_speed_limit = 0x13; // dx mickeys a second
constexpr uint16_t enable = 0x20;
} // namespace mouse_function
constexpr uint16_t mouse_driver_installed = 0xFFFF;

// The function number goes in ax; results come back in place. Other numbers do nothing.
void mouse_interrupt(MouseRegisters& registers);

// The pointer counter is visible (>= 0 after shows and hides) and where it points,
// in driver units. For the renderers and tests.
bool mouse_pointer_visible();
int mouse_pointer_x();
int mouse_pointer_y();

} // namespace machine
