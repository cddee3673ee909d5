// Which screen the game shows, as its input goes, from what the machine can see: the
// mouse held for play, the frames stopped, the video mode, the driver's pointer and the
// text cursor.
#pragma once
#include <cstdint>

#include "machine/front/controls.h"
#include "machine/video.h"

namespace machine::front {

inline Screen screen_of(bool play, bool frames_idle, uint8_t mode, bool pointer_shown,
                        bool cursor_shown) {
    if (play) return frames_idle ? Screen::waiting : Screen::play;
    if (mode == mode_vga_256) return pointer_shown ? Screen::title : Screen::other;
    return cursor_shown ? Screen::field : Screen::text;
}

} // namespace machine::front
