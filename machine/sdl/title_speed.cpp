// A note of the mouse's speed in the window's title bar for a few seconds after `[` or
// `]`, after the title window_title.cpp gives, so that nothing is drawn into the game's
// picture.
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

std::string speed_note_suffix() {
    return note.empty() ? std::string() : " - " + note;
}

void speed_note(const std::string& text) {
    SDL_Window* w = window_handle();
    if (!w) return;
    note = text;
    note_until = real_cycles() + note_cycles;
    show_title(w);
}

void speed_note_tick() {
    if (!note_until || real_cycles() < note_until) return;
    note_until = 0;
    note.clear();
    if (SDL_Window* w = window_handle()) show_title(w);
}

} // namespace machine::sdl
