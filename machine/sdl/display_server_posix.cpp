// The display server asked itself, on X: the window's size, and the last refresh through
// GLX's sync control where OpenGL draws the window. Under Wayland the compositor sizes a
// fullscreen window and SDL's size is right; the refreshes are then known only from
// presents that waited for one.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <chrono>
#include <cstring>

#include "machine/sdl/display_server.h"

namespace machine::sdl {
namespace {

bool x11_window(SDL_Window* window, Display*& display, ::Window& x_window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11)
        return false;
    display = info.info.x11.display;
    x_window = info.info.x11.window;
    return display != nullptr;
}

using GetSyncValues = int (*)(Display*, unsigned long, int64_t*, int64_t*, int64_t*);
using QueryExtensions = const char* (*)(Display*, int);

// GLX's function for the window's refreshes, where the driver has the extension (a
// function by that name is handed out for any name, so the extension is asked for).
GetSyncValues sync_values(Display* display) {
    static Display* asked_of = nullptr;
    static GetSyncValues found = nullptr;
    if (display == asked_of) return found;
    asked_of = display;
    found = nullptr;
    if (!SDL_GL_GetCurrentContext()) return found;
    auto query =
        reinterpret_cast<QueryExtensions>(SDL_GL_GetProcAddress("glXQueryExtensionsString"));
    const char* extensions = query ? query(display, DefaultScreen(display)) : nullptr;
    if (!extensions || !std::strstr(extensions, "GLX_OML_sync_control")) return found;
    found = reinterpret_cast<GetSyncValues>(SDL_GL_GetProcAddress("glXGetSyncValuesOML"));
    return found;
}

} // namespace

bool window_size_on_server(SDL_Window* window, int& width, int& height) {
    Display* display = nullptr;
    ::Window x_window = 0;
    if (!x11_window(window, display, x_window)) return false;
    ::Window root = 0;
    int x = 0, y = 0;
    unsigned w = 0, h = 0, border = 0, depth = 0;
    if (!XGetGeometry(display, x_window, &root, &x, &y, &w, &h, &border, &depth)) return false;
    width = int(w);
    height = int(h);
    return width > 0 && height > 0;
}

bool last_refresh(SDL_Window* window, uint64_t& steady_ns, uint64_t& count) {
    Display* display = nullptr;
    ::Window x_window = 0;
    if (!x11_window(window, display, x_window)) return false;
    GetSyncValues get = sync_values(display);
    int64_t ust = 0, msc = 0, sbc = 0;
    if (!get || !get(display, x_window, &ust, &msc, &sbc) || ust <= 0) return false;
    // The time is the system's steady clock in microseconds; one far from now is some
    // other clock's, and not to be trusted.
    auto now = std::chrono::duration_cast<std::chrono::microseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
                   .count();
    if (ust > now || now - ust > 1000000) return false;
    steady_ns = uint64_t(ust) * 1000;
    count = uint64_t(msc);
    return true;
}

} // namespace machine::sdl
