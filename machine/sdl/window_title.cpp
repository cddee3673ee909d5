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

namespace {
std::string shown;              // the title last given to the window
SDL_Window* shown_on = nullptr; // that window
uint32_t shown_serial = ~0u;    // the wait it was given for
} // namespace

void show_title(SDL_Window* window) {
    std::string title = window_title(waiting()) + speed_note_suffix();
    if (window == shown_on && title == shown) return;
    shown = title;
    shown_on = window;
    SDL_SetWindowTitle(window, title.c_str());
}

void show_waiting_in_title(SDL_Window* window) {
    uint32_t serial = waiting_serial();
    if (window == shown_on && serial == shown_serial) return; // the same wait, or the same play
    shown_serial = serial;
    show_title(window);
}

} // namespace machine::sdl
