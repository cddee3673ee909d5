// A note in the window's title bar for a few seconds after a change (the mouse's speed),
// after the title window_title.cpp gives, so that nothing is drawn into the game's picture.
#include <string>

#include "machine/sdl/backend.h"
#include "machine/timer.h"
#include "machine/waiting.h"

namespace machine::sdl {
namespace {

constexpr uint64_t note_cycles = uint64_t(pit_input_hz) * 3;
uint64_t note_until = 0;
std::string note;

} // namespace

std::string title_note_suffix() {
    return note.empty() ? std::string() : " - " + note;
}

void title_note(const std::string& text) {
    SDL_Window* w = the_window();
    if (!w) return;
    note = text;
    note_until = real_cycles() + note_cycles;
    SDL_SetWindowTitle(w, (window_title(waiting()) + title_note_suffix()).c_str());
}

void title_bar_tick() {
    if (!note_until || real_cycles() < note_until) return;
    note_until = 0;
    note.clear();
    if (SDL_Window* w = the_window()) SDL_SetWindowTitle(w, window_title(waiting()).c_str());
}

} // namespace machine::sdl
