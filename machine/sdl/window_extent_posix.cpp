// The window's size on an X server, asked of the server itself; under Wayland the
// compositor sizes a fullscreen window, and SDL's size is right.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include "machine/sdl/window_extent.h"

namespace machine::sdl {

bool window_size_on_server(SDL_Window* window, int& width, int& height) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    ::Window root = 0;
    int x = 0, y = 0;
    unsigned w = 0, h = 0, border = 0, depth = 0;
    if (!XGetGeometry(info.info.x11.display, info.info.x11.window, &root, &x, &y, &w, &h,
                      &border, &depth))
        return false;
    width = int(w);
    height = int(h);
    return width > 0 && height > 0;
}

} // namespace machine::sdl
