// The SDL back end's parts and what they share: the window (window.cpp), the input
// (input.cpp), the sound (audio.cpp), the clock (clock.cpp) and the run (program.cpp).
#pragma once
#include <SDL.h>

#include <cstdint>
#include <string>

#include "machine/core/input_event.h"
#include "machine/dos.h"
#include "machine/program.h"
#include "machine/front/capture.h"
#include "machine/sdl/input_latency.h"
#include "machine/sdl/layout.h"
#include "machine/waiting.h"

namespace machine::front {
struct Settings;
class InputPath;
enum class Note : uint8_t;
} // namespace machine::front

namespace machine::sdl {

using front::MouseCapture;

// Brings SDL's video up and makes sure it reaches a real display; false, with a message
// on standard error, when there is none.
bool start_video();
// Opens the window (at the first video mode), closes it (at the end).
void open_window();
void close_window();
bool window_is_open();
bool window_was_opened();
SDL_Window* window_handle(); // nullptr while there is none
// At each retrace: shows the latched frame when it differs from what is on the screen
// and the period that ends has not had its frame yet.
void present_frame();
// The game is about to sleep: shows what it has drawn, at most once a retrace period.
// A sleep that waits for input (a menu polling the mouse wakes a thousand times a
// second) only looks at the pointer; the rest of its picture is shown at the retrace.
void present_if_drawn(bool frame_wait);
// Draw the next frame even if it is unchanged (the window was uncovered or resized).
void invalidate_window();
void window_event(const SDL_WindowEvent& event);
void toggle_fullscreen();
// The screen pixel under a window position; `over` tells whether it is on the picture.
ScreenPoint screen_point_at(int window_x, int window_y, bool& over);
// The mouse driver placed its pointer: once it is shown in the menu, the system pointer
// is moved to the same place.
void place_pointer_if_due();
// Makes the system match the capture state: relative mode, the system pointer.
void apply_mouse(const MouseCapture& capture, bool pointer_over_picture);

// The window's notes (notes.cpp). The title: "Snarlwyrm", and after a dash what the
// game waits for; set again at each retrace when that changed.
std::string window_title(Waiting what);
// At every retrace: the title again when the wait has changed.
void show_waiting_in_title(SDL_Window* window);
// The title for what is waited for now, with the mouse speed's note; only a changed one
// reaches the window.
void show_title(SDL_Window* window);
// Something happened that the window says for a moment (`text`, or the note's own words).
void note_moment(front::Note note, const std::string& text);
// Between the game's steps: a note whose moment is over goes; the sound switched is said.
void notes_tick();
// The note to draw over the picture now ("" for none), by the settings and whether the
// window is fullscreen.
std::string note_over_picture(bool fullscreen);
// A recording watched is not the viewer's game: none of its waits is the viewer's.
void notes_for_the_player(bool on);

// A press at this window position lands inside the window: proof of the focus, whatever
// the system says so far (a window manager gives the focus late, or none is there to give
// it), so the window takes the keyboard's focus itself, as a click to focus would.
bool inside_window(int window_x, int window_y);
void take_input_focus();

// The window is minimised or hidden.
bool window_minimised();
// While the machine stands still: the last frame again where the window was uncovered.
void redraw_if_needed();

// Real time on a steady clock, in timer input cycles since the program started.
uint64_t real_cycles();
// Machine time 0 is now.
void start_clock();
// Machine time as the audio thread may read it: real time less the offset; `held` while
// the machine stands still.
uint64_t audio_clock(bool& held);
// The window has no focus, is minimised, or waits for the click that takes the mouse
// back for play: the machine stands still.
bool machine_away();
// Waits, the machine standing still, until the window is back (or closed).
void stand_still();
// What the audio thread takes for machine time from now on: real time less `offset`,
// `held` while it stands still (a recording watched sets its own).
void set_audio_clock(uint64_t offset, bool held);

// Every event SDL has for us, to the gate, at most once a millisecond unless
// `now_or_never`. Safe before the window opens.
void pump_events(bool now_or_never = false);
// SDL's event wait has just pumped the queue.
void events_pumped();
void handle_event(const SDL_Event& event);
// Relative motion from then on is taken as SDL makes it, before its queue.
void take_motion_as_it_comes();
MouseCapture& capture();
// The window's close was seen (it reaches the game at its next look at its input).
bool close_seen();
// Input waits at the gate; when a stretched release falls due (core::never if none).
bool input_waiting();
uint64_t next_release_due();
// Machine time has moved: the game's next look at its input lets input in.
void time_moved();

// SNARLWYRM_RECORD: the session recorded to a file as it goes (record.cpp); without it,
// into the window's own recordings of its last sessions (session_recordings.h), named at
// the end by the best score the session entered, as `read_table` reads the table. Starts
// the recording before the game runs; false, with a message, when it cannot.
bool start_recording(int argc, char** argv, TableReader read_table);
// An event let into the machine, and the end of its batch.
void record(const core::InputEvent& event);
void record_flush();
// SNARLWYRM_FRAME_HASHES: the screen at this retrace.
void frame_hash_at_retrace();
void end_recording(int status);
// DOS's date when the game reads it: the computer's clock now, in the player's zone;
// recorded, so that a replay gives the game the same date.
DosDate read_date();
// apply_mouse with what input knows of the pointer.
void sync_mouse();

void open_audio();
void close_audio();
void push_speaker_change(uint64_t cycles, uint32_t divisor);
bool audio_playing();
uint64_t audio_underruns();
uint64_t audio_late_changes();
// Samples the device has taken (its real rate, against the 48000 a second asked for).
uint64_t audio_samples();

// The one input path of the window's events (input.cpp).
front::InputPath& input_path();
// The settings file, read at the start (its problems on standard error), and what it
// says (player_settings.cpp); `[` or `]` changed the mouse's speed: shown for a while and
// kept in the file.
void start_settings();
const front::Settings& window_settings();
// What the file says before the window starts, without a word or a write.
front::Settings settings_before_start();
void mouse_speed_changed(double speed);
// Gamepads (pads.cpp): SDL's game controllers, and their events.
void start_pads();
void stop_pads();
void pad_event(const SDL_Event& event);
// SNARLWYRM_VIRTUAL_PAD: the tests' pad, driven from a script (virtual_pad.cpp).
void start_virtual_pad();
void virtual_pad_tick();
// The picture's size in the window, in the units of mouse motion (window.cpp).
void picture_size(double& width, double& height);
// The mouse speed's note for a few seconds, over the picture and after the title.
void speed_note(const std::string& text);
// The speaker's loudness, 0 to 100 (audio.cpp).
void set_volume(int percent);

// SDL's log goes to standard error through the terminal's line, like every message.
void log_to_terminal();
// F12: the screen as shown to the next numbered PNG in the current directory.
void save_screenshot();

// Figures for SNARLWYRM_STATS.
struct RunFigures {
    uint64_t frames_presented = 0;
    uint64_t frames_presented_at_once = 0; // at the game's sleep, before the retrace
    uint64_t frames_unchanged = 0;
    uint64_t retraces_seen = 0;
    // The first frame with a picture on it (the title), on the real clock since the start and on
    // the wall clock (nanoseconds since 1970), for the time from start to title.
    uint64_t first_picture_cycles = 0;
    uint64_t first_picture_wall_ns = 0;
    // The steadiness of the pacing: the shortest and longest time between two frames
    // presented, since the last mark.
    uint64_t last_present_cycles = 0;
    uint64_t shortest_gap = UINT64_MAX, longest_gap = 0;
    // The span during which the game's timer rate was set, measured at retraces.
    bool fast_seen = false;
    uint64_t fast_first_retrace = 0, fast_last_retrace = 0;
    uint64_t fast_first_ticks = 0, fast_last_ticks = 0;
    uint64_t fast_first_real = 0, fast_last_real = 0;
    // Real time at the start, and the time the machine stood still, on the real clock.
    uint64_t start_real = 0;
    uint64_t still_cycles = 0;
};
RunFigures& figures();
// SNARLWYRM_STATS: a SIGUSR1 asks for a line of the figures so far (at the next retrace),
// so that a script can measure a span of its choosing.
void print_mark_if_asked();
// From an input event to the frame that shows it, in machine cycles.
InputLatency& latency();

} // namespace machine::sdl
