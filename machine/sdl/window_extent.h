// The window's size as the display server has it. SDL takes a window that was asked to go
// fullscreen for the desktop's size at once; on an X server without a window manager
// nobody makes it so, and the window keeps the size it had. No SDL here.
#pragma once

struct SDL_Window;

namespace machine::sdl {

// The window's size on the display server, in its own units; false where the system
// has no way to ask (then SDL's size is the window's).
bool window_size_on_server(SDL_Window* window, int& width, int& height);

} // namespace machine::sdl
