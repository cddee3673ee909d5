// The one path of the player's input into the machine (input_path.h).
#include "machine/front/input_path.h"

#include <algorithm>

#include "machine/console.h"
#include "machine/core/core.h"
#include "machine/front/screen.h"
#include "machine/mouse.h"
#include "machine/timer.h"

namespace machine::front {

using core::InputKind;

Screen InputPath::look_at_screen() {
    pads_and_keys_.screen_is(screen_of(capture_.play(), waiting(), core::current_mode(),
                                       mouse_pointer_visible(),
                                       console_cursor_shape() == CursorShape::normal));
    return pads_and_keys_.screen();
}

bool InputPath::mouse_speed_key(uint8_t c) {
    if (c != '[' && c != ']') return false;
    // Where the game waits for a key, or takes a name or a date, they are keys.
    Screen s = look_at_screen();
    if (s == Screen::field || s == Screen::key_wait) return false;
    mouse_speed_ = mouse_speed_step(mouse_speed_, c == ']');
    return true;
}

bool InputPath::steering_key(SteeringKey k, bool down, bool repeat) {
    if (!capture_.keys_count()) return true;
    look_at_screen();
    if (!pads_and_keys_.steering_key(k, down, repeat, *this)) return false;
    if (down && !repeat) capture_.key_pressed();
    return true;
}

void InputPath::typed(uint8_t c) {
    if (!capture_.keys_count()) return;
    Screen s = look_at_screen();
    // In play and in the pause P is the pause key, and what it types is no key (nor while
    // it is held from there).
    if ((c == 'p' || c == 'P') &&
        (s == Screen::play || s == Screen::pause || pads_and_keys_.pause_key_held()))
        return;
    pads_and_keys_.field_typed(c);
    to_buffer(c, false);
}

void InputPath::relative_motion(double counts_x, double counts_y, double width, double height) {
    if (!capture_.relative_motion_counts()) return;
    mouse_scale_.set_factors(mickeys_per_count(mouse_speed_, width, vga_width),
                             mickeys_per_count(mouse_speed_, height, vga_height));
    int mx = 0, my = 0;
    mouse_scale_.scale(counts_x, counts_y, mx, my);
    if (mx || my) queue(InputKind::motion, mx, my);
}

void InputPath::pointer_moved(int x, int y) {
    if (!capture_.absolute_motion_counts()) return;
    queue(InputKind::move, x, y);
    capture_.pointer_moved();
    place_pending_ = false;
}

void InputPath::mouse_button(int b, bool down, int x, int y) {
    Screen s = look_at_screen();
    if (down && capture_.absolute_motion_counts()) { // a click without motion first
        pointer_moved(x, y);
        if (b == 0 && s == Screen::title) pads_and_keys_.title_pressed(x);
    }
    if (!capture_.button(b, down)) return;
    queue(down ? InputKind::press : InputKind::release, b);
    // The pause's click: what the keys and the pads steer with stops with it.
    if (down && b == 1 && s == Screen::play) pads_and_keys_.pause_clicked();
}

void InputPath::pointer_placed(int x, int y) {
    driver_placed_pointer();
    capture_.pointer_placed(x, y);
    gate_.drop(InputKind::move);
}

void InputPath::pad_button(PadButton b, bool down) {
    if (!capture_.focused()) return;
    look_at_screen();
    pads_and_keys_.pad_button(b, down, *this);
}

void InputPath::pad_stick(double x, double y) {
    if (!capture_.focused()) return;
    look_at_screen();
    pads_and_keys_.pad_stick(x, y, *this);
}

void InputPath::focus(bool focused) {
    lift(capture_.set_focus(focused));
    if (!focused) pads_and_keys_.focus_lost();
}

void InputPath::capture_lost() {
    lift(capture_.capture_lost());
}

void InputPath::quit() {
    queue(InputKind::quit);
}

void InputPath::advance(uint64_t now) {
    uint64_t elapsed = steered_once_ ? now - last_steer_ : 0;
    steered_once_ = true;
    last_steer_ = now;
    look_at_screen();
    // A long stand-still (the window away) is not motion.
    double seconds = std::min(double(elapsed) / pit_input_hz, 0.1);
    if (capture_.keys_count()) pads_and_keys_.tick(seconds, *this);
    if (!capture_.relative_motion_counts() || !pads_and_keys_.steering().moving()) return;
    int mx = 0, my = 0;
    pads_and_keys_.advance(seconds, mx, my);
    if (mx || my) queue(InputKind::motion, mx, my);
}

void InputPath::queue(InputKind kind, int a, int b) {
    gate_.queue({0, kind, a, b});
    if (queued_hook_) queued_hook_();
}

void InputPath::lift(unsigned buttons) {
    for (int b = 0; b < 2; ++b) {
        if (buttons & (1u << b)) gate_.lift(b);
    }
}

void InputPath::to_buffer(uint8_t value, bool extended) {
    if (!capture_.keys_count()) return;
    queue(extended ? InputKind::extended_key : InputKind::key, value);
    capture_.key_pressed();
}

void InputPath::button(int b, bool down) {
    if (capture_.button(b, down)) queue(down ? InputKind::press : InputKind::release, b);
}

void InputPath::pointer_to(int x, int y) {
    place_pending_ = true;
    pending_x_ = x;
    pending_y_ = y;
    if (!capture_.absolute_motion_counts()) return;
    queue(InputKind::move, x, y);
    // The system pointer goes there too, so that the two never disagree.
    capture_.pointer_placed(x, y);
}

void InputPath::pointer_at(int& x, int& y) {
    if (place_pending_) {
        x = pending_x_;
        y = pending_y_;
    } else {
        x = mouse_pointer_x() >> 1;
        y = mouse_pointer_y();
    }
}

} // namespace machine::front
