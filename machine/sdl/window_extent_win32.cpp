// On Windows the system sizes a fullscreen window itself, and SDL's size is right.
#include "machine/sdl/window_extent.h"

namespace machine::sdl {

bool window_size_on_server(SDL_Window*, int&, int&) {
    return false;
}

} // namespace machine::sdl
