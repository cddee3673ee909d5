// On Windows the system sizes a fullscreen window itself, and SDL's size is right; the
// refreshes are known only from presents that waited for one.
#include "machine/sdl/display_server.h"

namespace machine::sdl {

bool window_size_on_server(SDL_Window*, int&, int&) {
    return false;
}

bool last_refresh(SDL_Window*, uint64_t&, uint64_t&) {
    return false;
}

} // namespace machine::sdl
