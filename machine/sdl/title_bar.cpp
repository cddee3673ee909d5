// The window's title bar: "Snarlwyrm", and for a few seconds after a change a note of
// it (the mouse's speed), so that nothing is drawn into the game's picture.
#include <string>

#include "machine/sdl/backend.h"
#include "machine/timer.h"

namespace machine::sdl {
namespace {

constexpr const char* title = "Snarlwyrm";
constexpr uint64_t note_cycles = uint64_t(pit_input_hz) * 3;
uint64_t note_until = 0;

} // namespace

void title_note(const std::string& text) {
    SDL_Window* w = the_window();
    if (!w) return;
    SDL_SetWindowTitle(w, (std::string(title) + " - " + text).c_str());
    note_until = real_cycles() + note_cycles;
}

void title_bar_tick() {
    if (!note_until || real_cycles() < note_until) return;
    note_until = 0;
    if (SDL_Window* w = the_window()) SDL_SetWindowTitle(w, title);
}

} // namespace machine::sdl
