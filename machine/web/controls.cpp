// The page's newer ways in, as in the window: the mouse's speed (the page's settings, [
// and ] while playing), gamepads through the Gamepad API, the keys that steer, and the
// screen the fingers meet (page controls.js). Each becomes the PC's mouse and keyboard
// through machine/front/controls.h.
#include <emscripten/em_js.h>
#include <emscripten/em_macros.h>

#include "machine/console.h"
#include "machine/core/core.h"
#include "machine/front/controls.h"
#include "machine/front/mouse_speed.h"
#include "machine/front/screen.h"
#include "machine/front/settings.h"
#include "machine/mouse.h"
#include "machine/video.h"
#include "machine/web/web.h"

EM_JS(void, page_mouse_speed_changed, (double speed), { Controls.mouseSpeedChanged(speed); });

namespace machine::web {
namespace {

front::Controls the_controls;
front::MotionScale mouse_scale;
front::Settings settings;
double picture_css_width = 0, picture_css_height = 0;
uint64_t last_steer = 0;
bool steered_once = false;

} // namespace

front::Controls& controls() {
    return the_controls;
}

void look_at_screen() {
    const front::MouseCapture& c = capture();
    the_controls.screen_is(front::screen_of(c.play(), c.paused(), core::current_mode(),
                                            mouse_pointer_visible(),
                                            console_cursor_shape() == CursorShape::normal));
}

void scale_motion(int counts_x, int counts_y, int& mickeys_x, int& mickeys_y) {
    mouse_scale.set_factors(
        front::mickeys_per_count(settings.mouse_speed, picture_css_width, vga_width),
        front::mickeys_per_count(settings.mouse_speed, picture_css_height, vga_height));
    mouse_scale.scale(counts_x, counts_y, mickeys_x, mickeys_y);
}

void steer(uint64_t now, int& mickeys_x, int& mickeys_y) {
    uint64_t elapsed = steered_once ? now - last_steer : 0;
    steered_once = true;
    last_steer = now;
    mickeys_x = mickeys_y = 0;
    if (!the_controls.steering().moving()) return;
    double seconds = double(elapsed) / pit_input_hz;
    the_controls.advance(seconds > 0.1 ? 0.1 : seconds, mickeys_x, mickeys_y);
}

bool speed_key(uint8_t c) {
    look_at_screen();
    if ((c != '[' && c != ']') || the_controls.screen() == front::Screen::field) return false;
    settings.mouse_speed = front::mouse_speed_step(settings.mouse_speed, c == ']');
    page_mouse_speed_changed(settings.mouse_speed);
    return true;
}

float volume_gain() {
    float share = float(settings.volume) / 100.0f;
    return share * share; // as in the window: each step sounds about as much quieter
}

} // namespace machine::web

extern "C" {

// The page's settings (its storage keeps them): the mouse's speed, the pad's speed and
// dead zone, the volume 0 to 100. Values out of range are held at the nearest end.
EMSCRIPTEN_KEEPALIVE void snarl_settings(double mouse_speed, double pad_speed, double dead_zone,
                                         int volume) {
    using namespace machine;
    auto clamp = [](double v, double lo, double hi) { return v < lo ? lo : v > hi ? hi : v; };
    web::settings.mouse_speed =
        clamp(mouse_speed, front::lowest_mouse_speed, front::highest_mouse_speed);
    web::settings.pad_speed = clamp(pad_speed, 0.1, 1);
    web::settings.pad_dead_zone = clamp(dead_zone, 0, 0.9);
    web::settings.volume = volume < 0 ? 0 : volume > 100 ? 100 : volume;
    web::the_controls.steering().set_speed(web::settings.pad_speed);
    web::the_controls.steering().set_dead_zone(web::settings.pad_dead_zone);
}

// The picture's size on the page, in the units of the pointer's motion (CSS pixels).
EMSCRIPTEN_KEEPALIVE void snarl_picture_size(double width, double height) {
    machine::web::picture_css_width = width;
    machine::web::picture_css_height = height;
}

// The screen the game shows, as machine/front/controls.h numbers them: 0 play, 1 waiting,
// 2 title, 3 field, 4 text, 5 other.
EMSCRIPTEN_KEEPALIVE int snarl_screen() {
    machine::web::look_at_screen();
    return int(machine::web::the_controls.screen());
}

} // extern "C"
