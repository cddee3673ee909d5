// The window's title, set only when it changes (a window manager redraws it each time).
#include "machine/sdl/title_bar.h"

#include <SDL.h>

#include "machine/sdl/window.h"

namespace machine::sdl {

void set_title_note(const std::string& note) {
    static std::string shown;
    static SDL_Window* shown_on = nullptr;
    SDL_Window* window = window_handle();
    if (!window || (window == shown_on && note == shown)) return;
    shown = note;
    shown_on = window;
    std::string title = note.empty() ? "Snarlwyrm" : "Snarlwyrm - " + note;
    SDL_SetWindowTitle(window, title.c_str());
}

} // namespace machine::sdl
