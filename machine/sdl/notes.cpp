// The window's notes (their words are machine/front/notes.h's): what the game waits for,
// in the title bar and over the picture; what just happened (the sound switched, a
// screenshot saved, the mouse's speed changed) over the picture for a moment, the mouse's
// speed in the title bar too. Over the picture in fullscreen, where the title bar is not
// seen, or as the settings say; never into the game's screen.
#include <string>

#include "machine/front/notes.h"
#include "machine/front/settings.h"
#include "machine/sdl/clock.h"
#include "machine/sdl/input.h"
#include "machine/sdl/pads.h"
#include "machine/sdl/window.h"
#include "machine/timer.h"
#include "machine/waiting.h"

namespace machine::sdl {
namespace {

using front::Note;

constexpr uint64_t moment_cycles = uint64_t(pit_input_hz * front::note_moment_seconds);

struct Moment {
    Note note = Note::none;
    std::string text;
    uint64_t until = 0;
} moment;

bool for_the_player = true;
uint32_t sound_switches_seen = 0;

std::string title_shown;          // the title last given to the window
SDL_Window* title_on = nullptr;   // that window
uint32_t title_wait_serial = ~0u; // the wait it was given for

} // namespace

std::string window_title(Waiting what) {
    const char* text = front::note_text(front::note_of_wait(what));
    return *text ? std::string("Snarlwyrm - ") + text : "Snarlwyrm";
}

void show_title(SDL_Window* window) {
    std::string title = window_title(waiting());
    if (moment.note == Note::mouse_speed) title += " - " + moment.text;
    if (window == title_on && title == title_shown) return;
    title_shown = title;
    title_on = window;
    SDL_SetWindowTitle(window, title.c_str());
}

void show_waiting_in_title(SDL_Window* window) {
    uint32_t serial = waiting_serial();
    if (window == title_on && serial == title_wait_serial) return; // the same wait
    title_wait_serial = serial;
    show_title(window);
}

void note_moment(Note note, const std::string& text) {
    moment = {note, text.empty() ? front::note_text(note) : text, real_cycles() + moment_cycles};
    if (SDL_Window* w = window_handle()) show_title(w);
}

void speed_note(const std::string& text) {
    note_moment(Note::mouse_speed, text);
}

void notes_tick() {
    uint32_t switches = sound_switches();
    if (switches != sound_switches_seen) {
        sound_switches_seen = switches;
        note_moment(sound_switched_on() ? Note::sound_on : Note::sound_off, "");
    }
    if (moment.note == Note::none || real_cycles() < moment.until) return;
    bool was_speed = moment.note == Note::mouse_speed;
    moment = Moment{};
    if (SDL_Window* w = window_handle(); w && was_speed) show_title(w);
}

void notes_for_the_player(bool on) {
    for_the_player = on;
}

std::string note_over_picture(bool fullscreen) {
    if (!for_the_player) return {};
    front::NotesShown when = window_settings().notes;
    if (when == front::NotesShown::never || (when == front::NotesShown::fullscreen && !fullscreen))
        return {};
    if (moment.note != Note::none) return moment.text;
    if (capture().waiting_for_click()) return front::note_text(Note::take_mouse);
    return front::note_text(front::note_of_wait(waiting()));
}

} // namespace machine::sdl
