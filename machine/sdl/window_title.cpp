// The window's title: the game's name, and what the game waits for where its picture
// does not say (machine/waiting.h).
#include <SDL.h>

#include <string>

#include "machine/sdl/backend.h"
#include "machine/waiting.h"

namespace machine::sdl {

std::string window_title(Waiting what) {
    std::string title = "Snarlwyrm";
    const char* hint = waiting_hint(what);
    if (*hint) title = title + ": " + hint;
    return title;
}

void show_waiting_in_title(SDL_Window* window) {
    std::string title = window_title(waiting());
    const char* now = SDL_GetWindowTitle(window);
    if (title != (now ? now : "")) SDL_SetWindowTitle(window, title.c_str());
}

} // namespace machine::sdl
