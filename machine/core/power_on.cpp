// Puts every device of the machine into its power-on state.
#include "machine/core/power_on.h"

#include "machine/core/core.h"

namespace machine::core {

void power_on() {
    reset_clock_state();
    timer_reset();
    speaker_reset();
    vga_reset();
    console_reset();
    keyboard_reset();
    mouse_reset_state();
    dos_reset();
}

} // namespace machine::core
