// The INT 33h mouse driver in mode 0x13: half-pixel horizontal units, clamping ranges,
// mickey ratios, press records and the pointer counter.
#include "machine/mouse.h"

#include <utility>

#include "machine/core/core.h"
#include "machine/core/input_event.h"
#include "machine/host.h"

namespace machine {
namespace {

struct PressRecord {
    uint16_t count = 0;
    uint16_t x = 0;
    uint16_t y = 0;
};

struct Driver {
    bool enabled = true;
    int x = 320, y = 100; // driver units
    int min_x = 0, max_x = 639, min_y = 0, max_y = 199;
    int ratio_x = 8, ratio_y = 16;        // mickeys per 8 units
    int threshold = 64;                   // double-speed, mickeys a second
    int remainder_x = 0, remainder_y = 0; // mickeys not yet worth a unit (times 8)
    int show_counter = -1;
    uint16_t buttons = 0;
    PressRecord presses[2];
};

Driver driver;
bool relative_mode = false;

int clamp(int v, int lo, int hi) {
    return v < lo ? lo : v > hi ? hi : v;
}

void clamp_position() {
    driver.x = clamp(driver.x, driver.min_x, driver.max_x);
    driver.y = clamp(driver.y, driver.min_y, driver.max_y);
}

void set_relative(bool relative) {
    if (relative == relative_mode) return;
    relative_mode = relative;
    if (relative) core::note_frame_wait(); // play begins: not a pause
    host::mouse_mode_changed(relative);
}

// Play hides the pointer and narrows the ranges: the hand then moves the driver by
// mickeys. Everywhere else the pointer follows the system pointer over the picture.
void update_mode() {
    bool narrowed =
        driver.min_x != 0 || driver.max_x != 639 || driver.min_y != 0 || driver.max_y != 199;
    set_relative(driver.show_counter < 0 && narrowed);
}

// A reset puts the driver's settings back; the buttons are the hand's, and a button
// held through it is still held.
void reset_driver() {
    uint16_t held = driver.buttons;
    driver = Driver{};
    driver.buttons = held;
    update_mode();
}

// The driver moved its pointer by itself: the host's pointer goes there too.
void pointer_placed() {
    host::mouse_position_set(driver.x >> 1, driver.y);
}

} // namespace

namespace core {
void mouse_reset_state() {
    driver = Driver{};
    reset_driver();
    relative_mode = false;
}

void mouse_absolute(int screen_x, int screen_y) {
    driver.x = screen_x * 2;
    driver.y = screen_y;
    clamp_position();
    note_input_arrived();
    observe_input(InputKind::move, screen_x, screen_y);
}

MouseMotionState mouse_motion_state() {
    return {driver.x, driver.y, driver.remainder_x, driver.remainder_y};
}

MouseMotionState mouse_motion_from(MouseMotionState s, int mickeys_x, int mickeys_y) {
    // units = mickeys * 8 / ratio, the fractions carried to the next motion
    int sx = s.remainder_x + mickeys_x * 8;
    int sy = s.remainder_y + mickeys_y * 8;
    s.x = clamp(s.x + sx / driver.ratio_x, driver.min_x, driver.max_x);
    s.y = clamp(s.y + sy / driver.ratio_y, driver.min_y, driver.max_y);
    s.remainder_x = sx % driver.ratio_x;
    s.remainder_y = sy % driver.ratio_y;
    return s;
}

void mouse_relative(int mickeys_x, int mickeys_y) {
    MouseMotionState s = mouse_motion_from(mouse_motion_state(), mickeys_x, mickeys_y);
    driver.x = s.x;
    driver.y = s.y;
    driver.remainder_x = s.remainder_x;
    driver.remainder_y = s.remainder_y;
    note_input_arrived();
    observe_input(InputKind::motion, mickeys_x, mickeys_y);
}

void mouse_button(int button, bool down) {
    uint16_t bit = uint16_t(1 << (button ? 1 : 0));
    bool was = driver.buttons & bit;
    if (down)
        driver.buttons |= bit;
    else
        driver.buttons &= uint16_t(~bit);
    if (down && !was) {
        PressRecord& p = driver.presses[button ? 1 : 0];
        ++p.count;
        p.x = uint16_t(driver.x);
        p.y = uint16_t(driver.y);
    }
    note_input_arrived();
    observe_input(down ? InputKind::press : InputKind::release, button ? 1 : 0);
}

bool mouse_captured_mode() {
    return relative_mode;
}
} // namespace core

void mouse_interrupt(MouseRegisters& r) {
    core::service();
    core::throw_if_closing();
    host::poll_input();
    core::throw_if_closing();
    if (!core::probes().mouse) return; // no driver: the interrupt does nothing
    switch (r.ax) {
    case mouse_function::reset:
        reset_driver();
        pointer_placed();
        r.ax = mouse_driver_installed;
        r.bx = 2;
        break;
    case mouse_function::show:
        if (driver.show_counter < 0) ++driver.show_counter;
        update_mode();
        break;
    case mouse_function::hide:
        --driver.show_counter;
        update_mode();
        break;
    case mouse_function::position:
        core::note_input_poll();
        r.bx = core::closing() ? 0 : driver.buttons;
        r.cx = uint16_t(driver.x);
        r.dx = uint16_t(driver.y);
        break;
    case mouse_function::set_position:
        driver.x = int16_t(r.cx);
        driver.y = int16_t(r.dx);
        clamp_position();
        pointer_placed();
        break;
    case mouse_function::press_record: {
        core::note_input_poll();
        PressRecord& p = driver.presses[r.bx ? 1 : 0];
        r.ax = core::closing() ? 0 : driver.buttons;
        r.bx = p.count;
        r.cx = p.x;
        r.dx = p.y;
        p.count = 0;
        break;
    }
    case mouse_function::horizontal_range:
    case mouse_function::vertical_range: {
        int lo = int16_t(r.cx), hi = int16_t(r.dx);
        if (lo > hi) std::swap(lo, hi);
        if (r.ax == mouse_function::horizontal_range)
            driver.min_x = lo, driver.max_x = hi;
        else
            driver.min_y = lo, driver.max_y = hi;
        clamp_position();
        update_mode();
        break;
    }
    case mouse_function::mickey_ratio:
        if (r.cx) driver.ratio_x = r.cx;
        if (r.dx) driver.ratio_y = r.dx;
        break;
    case mouse_function::double_speed_limit:
        driver.threshold = r.dx;
        break;
    case mouse_function::enable:
        driver.enabled = true;
        r.ax = mouse_function::enable;
        break;
    default:
        break;
    }
}

bool mouse_pointer_visible() {
    return driver.show_counter >= 0;
}
int mouse_pointer_x() {
    return driver.x;
}
int mouse_pointer_y() {
    return driver.y;
}

} // namespace machine
