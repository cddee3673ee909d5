// The player's settings file (player_settings.cpp) and the gamepads (pads.cpp,
// virtual_pad.cpp).
#pragma once
#include <SDL.h>

namespace machine::front {
struct Settings;
} // namespace machine::front

namespace machine::sdl {

// The settings file, read at the start (its problems on standard error), and what it
// says (player_settings.cpp); `[` or `]` changed the mouse's speed: shown for a while and
// kept in the file.
void start_settings();
const front::Settings& window_settings();
// What the file says before the window starts, without a word or a write.
front::Settings settings_before_start();
void mouse_speed_changed(double speed);
// Gamepads (pads.cpp): SDL's game controllers, and their events.
void start_pads();
void stop_pads();
void pad_event(const SDL_Event& event);
// SNARLWYRM_VIRTUAL_PAD: the tests' pad, driven from a script (virtual_pad.cpp).
void start_virtual_pad();
void virtual_pad_tick();

} // namespace machine::sdl
