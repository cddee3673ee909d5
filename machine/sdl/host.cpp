// The window's host (window_host.h): what the machine's core asks of its back end, each
// answered by the part of the window that does it (the clock, the input, the picture,
// the sound). Watching a recording (watch.cpp) is a host of its own built on this one.
#include <SDL.h>

#include "machine/core/core.h"
#include "machine/front/input_path.h"
#include "machine/sdl/audio.h"
#include "machine/sdl/clock.h"
#include "machine/sdl/input.h"
#include "machine/sdl/recording.h"
#include "machine/sdl/run_figures.h"
#include "machine/sdl/window.h"
#include "machine/sdl/window_host.h"

namespace machine::sdl {

uint64_t WindowHost::clock_cycles() {
    return machine_now();
}

void WindowHost::wait_until(uint64_t cycles, bool wake_on_input) {
    wait_for(cycles, wake_on_input);
}

uint64_t WindowHost::next_input_cycles() {
    return next_input_due();
}

void WindowHost::poll_input() {
    let_input_in();
}

void WindowHost::retrace_started() {
    notes_tick();
    frame_hash_at_retrace();
    ++figures().retraces_seen;
    print_mark_if_asked();
    window_at_retrace();
}

void WindowHost::display_needed() {
    if (!SDL_WasInit(SDL_INIT_VIDEO) && !start_video()) throw ProgramExit{1};
}

void WindowHost::video_mode_set(uint8_t) {
    window_mode_set();
}

void WindowHost::speaker_changed(uint64_t cycles, uint32_t divisor) {
    push_speaker_change(cycles, divisor);
}

void WindowHost::mouse_mode_changed(bool relative) {
    capture().set_play(relative);
    sync_mouse();
}

void WindowHost::wait_for_other_program(int ms) {
    stand_aside(ms);
}

void WindowHost::mouse_position_set(int screen_x, int screen_y) {
    // Where the hand had moved before the driver placed its pointer is no longer news.
    input_path().pointer_placed(screen_x, screen_y);
}

} // namespace machine::sdl

namespace machine::host {
Host& playing_host() {
    static sdl::WindowHost window;
    return window;
}
} // namespace machine::host
