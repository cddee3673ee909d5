// Watching a recording in the window: `snarlwyrm --watch FILE` plays a session back
// exactly as it was played, with its sound, at its own pace or faster, with keys to
// pause and to skip. Its files are used in memory (core/memory_files.h): the player's own
// are never touched. While a recording plays, the machine's host is the watching one:
// the recording's time and input, the window's picture and sound at its pace.
#pragma once
#include "machine/program.h"

namespace machine::sdl::watch {

// Plays the recording at `path`; the process's exit status: the game's, 2 for a
// recording that cannot be read, 3 for one that another version made or that the game
// parts from (with a message saying what differs and where).
int run(const char* path, ProgramEntry entry);

} // namespace machine::sdl::watch
