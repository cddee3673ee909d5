// The emulated PC's shared state and the functions its devices use among themselves.
// Nothing outside machine/ includes this.
#pragma once
#include <cstdint>

#include "machine/console.h"
#include "machine/timer.h"

namespace machine::core {

constexpr uint64_t never = UINT64_MAX;

// The machine's time: inside a tick handler the time of that tick, else the host clock.
uint64_t now();
// Delivers every timer tick that has come due (unless interrupts are off or a handler
// runs) and notices retraces that have begun. Every machine call starts with it.
void service();
// Sleeps until `cycles`, delivering ticks on their times; with `wake_on_input` it
// returns early once input has arrived. Throws WindowClosed once after a close.
void sleep_until(uint64_t cycles, bool wake_on_input);
// Called by every input query: a game that polls without ever waiting is put to sleep
// until the next tick or input, so polling loops never spin.
void note_input_poll();
// The game waits for a frame (a retrace or, in the insect wave, a tick): it is playing.
void note_frame_wait();
// True when the game has not waited for a frame for a while: paused, or waiting for a key.
bool frames_idle();
// Input arrived (wakes a sleep that waits for input).
void note_input_arrived();
// The window was closed; input and wait calls throw WindowClosed once. (Asked at every
// input query: the answer while nothing closes is at hand.)
void request_close();
namespace detail {
extern bool close_requested;
void throw_closed_once();
} // namespace detail
inline bool closing() {
    return detail::close_requested;
}
inline void throw_if_closing() {
    if (detail::close_requested) detail::throw_closed_once();
}

// Timer internals.
void deliver_tick();
void reset_clock_state();
void speaker_divisor_written(uint32_t divisor);
uint64_t next_tick_cycles();
bool interrupts_enabled();
void timer_reset();

// Video internals.
uint64_t retrace_start_cycles(uint64_t index);
uint64_t retrace_index_at(uint64_t cycles);
void vga_reset();
void console_reset();
void console_mode_set(uint8_t mode);
uint8_t current_mode();
// The picture the display shows (latched at each retrace) with its palette.
const uint8_t* shown_pixels();
const uint8_t* shown_dac();
bool shown_display_on();
void latch_shown_frame();
// Whether anything shows or keeps the picture the display holds (a window, a page, the
// runner's captures and hashes). Where nothing does, a retrace latches no picture (a
// copy of the screen 70 times a second, the most of what an idle screen costs a replay).
void set_picture_watched(bool watched);

// Input internals.
void keyboard_reset();
// A key into the keyboard buffer: its character, or 0 and the scan code for an extended
// key. A key that does not fit the buffer is dropped whole.
void keyboard_push(uint8_t character, uint8_t scan);
void mouse_reset_state();
void mouse_absolute(int screen_x, int screen_y); // screen pixels, mode 0x13 scale
void mouse_relative(int mickeys_x, int mickeys_y);
// Where relative motion leaves the driver: its position and the fractions of a unit
// carried. Two motions can be told as one only when their sum leaves the same state.
struct MouseMotionState {
    int x, y, remainder_x, remainder_y;
    bool operator==(const MouseMotionState&) const = default;
};
MouseMotionState mouse_motion_state();
MouseMotionState mouse_motion_from(MouseMotionState from, int mickeys_x, int mickeys_y);
void mouse_button(int button, bool down);
bool mouse_captured_mode();
void speaker_reset();

// Probe configuration (the headless runner can change it).
struct Probes {
    int cpu = 8;
    int fpu = 3;
    int video = 3;
    bool mouse = true;
};
Probes& probes();

void dos_reset();
// While a replay runs, the game's files are opened and replaced without following
// links: a link put in a file's place after the replay's checks is refused, never
// followed out of the folder. Until the next dos_reset.
void dos_refuse_links();
// When the window has been opened, whatever is printed to standard output goes only to
// the text screen; before that it also reaches the terminal.
void set_terminal_echo(bool echo);

} // namespace machine::core
