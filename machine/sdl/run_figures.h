// What the run measures (program.cpp) for SNARLWYRM_STATS, and the terminal's line for
// SDL's log.
#pragma once
#include <cstdint>

#include "machine/sdl/input_latency.h"

namespace machine::sdl {

// SDL's log goes to standard error through the terminal's line, like every message.
void log_to_terminal();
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
