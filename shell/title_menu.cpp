// The title screen: the picture, and a wait for a click in one of the four zones of its
// bottom band (or Esc).
#include <cstring>

#include "machine/keyboard.h"
#include "machine/video.h"
#include "platform/mouse.h"
#include "platform/video.h"
#include "shell/main_flow.h"

namespace {

// The corners belong to no zone: x1 < x < x2 and y1 < y < y2.
bool inside(const HotZone* zone, int16_t x, int16_t y) {
    return zone->x1 < x && x < zone->x2 && zone->y1 < y && y < zone->y2;
}

} // namespace

void show_picture() {
    std::memcpy(screen, picture_buffer, frame_bytes);
}

int poll_hot_zones(int16_t* x, int16_t* y) {
    HotZone* zone = &hot_zones.anchor;
    for (;;) {
        zone = zone->next;
        if (zone != &hot_zones.anchor) {
            int16_t px = 0, py = 0;
            if (zone->wait_release) {
                if (mouse_button_pressed(zone->button, &px, &py) && inside(zone, px, py)) {
                    while (!mouse_button_up(zone->button, &px, &py)) {
                    }
                    if (inside(zone, px, py)) {
                        *x = px;
                        *y = py;
                        return zone->id;
                    }
                }
            } else if (mouse_button_down(zone->button, &px, &py) && inside(zone, px, py)) {
                *x = px;
                *y = py;
                return zone->id;
            }
        }
        if (machine::keyboard_key_waiting() && machine::keyboard_read() == machine::key_esc) {
            return 0;
        }
    }
}

int title_menu() {
    set_video_mode(machine::mode_vga_256);
    Palette::clear();
    Palette::build_title();
    Palette::load();
    screen_off();
    show_picture();
    screen_on();
    define_menu_zones();
    mouse_menu_setup();
    mouse_show();
    int16_t x = 0, y = 0;
    int choice = poll_hot_zones(&x, &y);
    mouse_hide();
    return choice;
}
