// Time in the window (clock.cpp): machine time over real time, the waits, the machine
// standing still while the window is away, and the clock the audio thread follows.
#pragma once
#include <cstdint>

namespace machine::sdl {

// Real time on a steady clock, in timer input cycles since the program started.
uint64_t real_cycles();
// The real time at which machine time `machine_cycles` comes, and the real time of a
// moment of the steady clock given in nanoseconds.
uint64_t real_time_of(uint64_t machine_cycles);
uint64_t real_cycles_of_steady(uint64_t steady_ns);
// Machine time 0 is now.
void start_clock();
// Machine time as the audio thread may read it: real time less the offset; `held` while
// the machine stands still.
uint64_t audio_clock(bool& held);
// Waits, the machine standing still, until the window is back (or closed).
void stand_still();
// What the audio thread takes for machine time from now on: real time less `offset`,
// `held` while it stands still (a recording watched sets its own).
void set_audio_clock(uint64_t offset, bool held);

// Machine time now; the wait until `cycles` (or input, with `wake_on_input`); when the
// next input is known to come (a stretched release), for the core's sleeps.
uint64_t machine_now();
// Another program runs for about `ms` milliseconds of real time (the machine standing
// still meanwhile); the window goes on drawing and answering its events.
void stand_aside(int ms);
void wait_for(uint64_t cycles, bool wake_on_input);
uint64_t next_input_due();

} // namespace machine::sdl
