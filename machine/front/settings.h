// The player's settings: how fast the mouse and the pad steer, the sound's volume, the
// window at the start. The window keeps them in a file (machine/sdl/settings_file.h),
// the page in its storage. None of them changes the game's rules or numbers.
#pragma once

namespace machine::front {

struct Settings {
    double mouse_speed = 1.0;   // 1: the target moves under the hand as the title's pointer
    double pad_speed = 1.0;     // full deflection as a share of the shooter's top speed
    double pad_dead_zone = 0.2; // the stick's middle that does nothing, as a share
    int volume = 100;           // the speaker's loudness, 0 to 100
    bool fullscreen = false;    // the window starts fullscreen
    int window_width = 0;       // 0: about three times the picture
    int window_height = 0;
};

} // namespace machine::front
