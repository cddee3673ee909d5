// The page's settings, which its storage keeps (settings.js): the mouse's speed, the pad's
// speed and dead zone, the volume; and the picture's size on the page, which the mouse's
// speed follows. `[` and `]` while playing change the speed here and tell the page.
#include <emscripten/em_js.h>
#include <emscripten/em_macros.h>

#include "machine/front/mouse_speed.h"
#include "machine/web/web.h"

EM_JS(void, page_mouse_speed_changed, (double speed), { Settings.mouseSpeedChanged(speed); });

namespace machine::web {
namespace {

int volume_percent = 100;

} // namespace

void mouse_speed_changed(double speed) {
    page_mouse_speed_changed(speed);
}

float volume_gain() {
    float share = float(volume_percent) / 100.0f;
    return share * share; // as in the window: each step sounds about as much quieter
}

} // namespace machine::web

extern "C" {

// The page's settings: the mouse's speed, the pad's speed and dead zone, the volume 0 to
// 100. Values out of range are held at the nearest end.
EMSCRIPTEN_KEEPALIVE void snarl_settings(double mouse_speed, double pad_speed, double dead_zone,
                                         int volume) {
    using namespace machine;
    auto clamp = [](double v, double lo, double hi) { return v < lo ? lo : v > hi ? hi : v; };
    web::mouse_speed_set(clamp(mouse_speed, front::lowest_mouse_speed, front::highest_mouse_speed));
    web::pad_steering_set(clamp(pad_speed, 0.1, 1), clamp(dead_zone, 0, 0.9));
    web::volume_percent = volume < 0 ? 0 : volume > 100 ? 100 : volume;
}

// The picture's size on the page, in the units of the pointer's motion (CSS pixels).
EMSCRIPTEN_KEEPALIVE void snarl_picture_size(double width, double height) {
    machine::web::picture_size_set(width, height);
}

} // extern "C"
