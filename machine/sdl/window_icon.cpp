// The window's icon, from the pixels the build made.
#include "machine/sdl/window_icon.h"

#include <SDL.h>

namespace machine::sdl {

void set_window_icon(SDL_Window* window) {
    // SDL only reads the pixels while it copies them into the window's icon.
    SDL_Surface* icon = SDL_CreateRGBSurfaceWithFormatFrom(
        const_cast<uint8_t*>(window_icon_rgba), window_icon_size, window_icon_size, 32,
        window_icon_size * 4, SDL_PIXELFORMAT_RGBA32);
    if (!icon) return;
    SDL_SetWindowIcon(window, icon);
    SDL_FreeSurface(icon);
}

} // namespace machine::sdl
