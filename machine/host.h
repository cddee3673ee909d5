// What a back end supplies to the machine's core: the clock, sleeping, input, and the
// outputs (picture, sound, terminal). Implemented by machine/sdl, machine/headless and
// machine/web; only machine/core calls it.
#pragma once
#include <cstdint>

namespace machine::host {

// Machine time in timer input cycles (1193182 a second) since the machine started. It
// moves only in wait_until, so that what the game computes takes no machine time:
// headless, virtually; in a window or a page, following real time while it is there.
uint64_t clock_cycles();

// Sleeps until `cycles`, or until input arrives when `wake_on_input` is set; machine time
// is then `cycles`, or the moment the input came.
void wait_until(uint64_t cycles, bool wake_on_input);

// The earliest time at which input is known to come (a script's next event, a stretched
// click's release); UINT64_MAX when unknown (a real user).
uint64_t next_input_cycles();

// Delivers the input that has arrived by now into the core (mouse, keys, window close).
// A back end with a real user lets input in only at the first call after machine time
// has moved, stamped with that time, so that a replay can find the moment again.
void poll_input();

// A retrace has begun: the picture in the core is what the display shows now.
void retrace_started();

// The game is about to use the display (a video BIOS query or a mode set). A back end
// without one ends the program here with a message and status 1.
void display_needed();

// The game set a video mode (the first one opens the window).
void video_mode_set(uint8_t mode);

// The speaker changed at `cycles` (the time of the tick that changed it): 0 is silence.
void speaker_changed(uint64_t cycles, uint32_t divisor_or_zero);

// The mouse driver's pointer state may need the host's attention: play (captured,
// relative motion) or menu (the pointer follows the system pointer).
void mouse_mode_changed(bool relative);

// The mouse driver placed its pointer (a reset centres it, function 4 sets it), at this
// screen pixel of mode 0x13 (0..319, 0..199): where the pointer follows the system
// pointer, the host moves that there too, so that the two never disagree.
void mouse_position_set(int screen_x, int screen_y);

// The game's files may be shared with other copies of the program that the host's own
// file locks do not reach (a browser's other tabs, which share one store). Called when a
// file is opened under dos_open_locked, before it is opened: returns once the other
// copies have let go (all of them, for `exclusive`) and what they stored is in the files;
// and when that handle is closed: what this copy wrote is stored, and the others may go
// on. Nothing to do where the host's file locks are the whole story.
void shared_files_held(bool exclusive);
void shared_files_released();

} // namespace machine::host
