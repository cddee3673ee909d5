// What the display server knows that SDL does not say: the window's real size (SDL takes a
// window that was asked to go fullscreen for the desktop's size at once; on an X server
// without a window manager nobody makes it so, and the window keeps the size it had), and
// when the display's last refresh began. No SDL here.
#pragma once
#include <cstdint>

struct SDL_Window;

namespace machine::sdl {

// The window's size on the display server, in its own units; false where the system
// has no way to ask (then SDL's size is the window's).
bool window_size_on_server(SDL_Window* window, int& width, int& height);

// When the last refresh of the display the window is on began, in nanoseconds of the
// system's steady clock, and its count; false where the system does not say (then the
// refreshes' phase is known only from presents that waited for one).
bool last_refresh(SDL_Window* window, uint64_t& steady_ns, uint64_t& count);

} // namespace machine::sdl
