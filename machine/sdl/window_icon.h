// The window's icon: the desktop icon's picture, made at build time from the game's art
// (tools/make_icons), since nothing in machine/ may see the game's bitmaps.
#pragma once
#include <cstdint>

struct SDL_Window;

namespace machine::sdl {

extern const int window_icon_size;
extern const uint8_t window_icon_rgba[]; // size x size pixels of red, green, blue, alpha

// Gives the window its icon; a window manager that shows none simply ignores it.
void set_window_icon(SDL_Window* window);

} // namespace machine::sdl
