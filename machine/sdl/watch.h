// Watching a recording in the window: `snarlwyrm --watch FILE` plays a session back
// exactly as it was played, with its sound, at its own pace or faster, with keys to
// pause and to skip. Its files are used in memory (core/memory_files.h): the player's own
// are never touched. While a recording plays, the window's time and input (clock.cpp,
// input.cpp) and its frames and sound (window.cpp, audio.cpp) hand over to the calls
// below.
#pragma once
#include <cstdint>

#include "machine/program.h"

namespace machine::sdl::watch {

// Plays the recording at `path`; the process's exit status: the game's, 2 for a
// recording that cannot be read, 3 for one that another version made or that the game
// parts from (with a message saying what differs and where).
int run(const char* path, ProgramEntry entry);

// This process plays a recording back.
bool active();

uint64_t clock_cycles();
void wait_until(uint64_t cycles);
uint64_t next_input_cycles();
void poll_input();
void retrace_started();
void speaker_changed(uint64_t cycles, uint32_t divisor);

} // namespace machine::sdl::watch
