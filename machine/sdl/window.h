// The window (window.cpp): opened at the first video mode, the picture presented at the
// game's pace, the system pointer matched to the capture, its title and its notes
// (notes.cpp); F12's screenshot.
#pragma once
#include <SDL.h>

#include <cstdint>
#include <string>

#include "machine/front/capture.h"
#include "machine/sdl/layout.h"
#include "machine/waiting.h"

namespace machine::front {
enum class Note : uint8_t;
} // namespace machine::front

namespace machine::sdl {
using front::MouseCapture;
} // namespace machine::sdl

namespace machine::sdl {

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
// With the display's vsync, a frame drawn waits for its moment to go to the display
// (frame_pacer.h): handed over when that has come; the real time of the next moment to
// look again (UINT64_MAX when no frame waits).
uint64_t present_waiting_frame();
// The frames are a recording's, watched at its own pace: they go to the display as they
// come, where a refresh has none yet.
void pace_frames_by_retraces(bool on);
// For SNARLWYRM_STATS: "none" (no vsync), "periods" (the refreshes' times not known) or
// "refreshes".
const char* pacing_state();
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

// The picture's size in the window, in the units of mouse motion (window.cpp).
void picture_size(double& width, double& height);
// The mouse speed's note for a few seconds, over the picture and after the title.
void speed_note(const std::string& text);
// F12: the screen as shown to the next numbered PNG in the current directory.
void save_screenshot();

// The window's part of a retrace (the frame presented, the title), and of a video mode
// set (the window opened at the first).
void window_at_retrace();
void window_mode_set();

} // namespace machine::sdl
