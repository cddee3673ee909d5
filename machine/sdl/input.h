// The window's events into the machine (input.cpp): SDL's events handed to the one input
// path, let in at the game's looks and recorded as they go in.
#pragma once
#include <SDL.h>

#include <cstdint>

#include "machine/front/capture.h"

namespace machine::front {
class InputPath;
} // namespace machine::front

namespace machine::sdl {
using front::MouseCapture;
} // namespace machine::sdl

namespace machine::sdl {

// The one input path of the window's events (input.cpp).
front::InputPath& input_path();
// The window has no focus, is minimised, or waits for the click that takes the mouse
// back for play: the machine stands still.
bool machine_away();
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

// The game looks at its input: what waits at the gate is let in, when it may.
void let_input_in();
// apply_mouse with what input knows of the pointer.
void sync_mouse();

} // namespace machine::sdl
