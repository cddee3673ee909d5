// SNARLWYRM_RECORD and SNARLWYRM_FRAME_HASHES in the window (record.cpp).
#pragma once
#include "machine/core/input_event.h"
#include "machine/dos.h"
#include "machine/program.h"

namespace machine::sdl {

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

} // namespace machine::sdl
