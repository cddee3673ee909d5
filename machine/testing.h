// Hooks for tests that run game code in-process on the headless machine.
#pragma once
#include <cstdint>
#include <string>

namespace machine::testing {

// Puts the headless machine back to its power-on state at virtual time 0. A test that
// waits for input that never comes ends after an hour of virtual time with ProgramExit 124.
void reset_machine();
// Moves virtual time forward, delivering every tick on the way.
void advance_ms(double milliseconds);
void advance_cycles(uint64_t cycles);
uint64_t now_cycles();

// Input as a script would give it, taking effect at the next input query.
void move_mouse(int x, int y);
void press_button(int button, bool down); // 0 left, 1 right
void type_key(uint8_t byte);
void type_extended(uint8_t scan);
void close_window();
// The window closes at this virtual time (after the input queued before it is read).
void close_window_at_ms(double milliseconds);

// Input at a later virtual time, as a script line would give it (times non-decreasing).
void schedule_move(double ms, int x, int y);
void schedule_button(double ms, int button, bool down);
void schedule_key(double ms, uint8_t byte);
void schedule_extended(double ms, uint8_t scan);

// Called at the start of every retrace the game waits for or passes (a frame's end):
// a place for soak tests to check the game's state. nullptr switches it off.
void set_retrace_observer(void (*observer)());

// The n-th allocation from now on (1 = the next) fails; 0 switches failures off.
void fail_allocation(int nth);
// The next sync of a folder (after a file has taken a new name) fails.
void fail_next_folder_sync();
// Every lock of a file fails with this error number (ENOLCK: a file system without
// locks); 0 switches it off. A reset switches it off too.
void fail_locks_with(int error);
// The next `count` writes of a file fail with this error number, writing nothing
// (ENOSPC: a full disk, EIO: a failing one). A reset switches it off.
void fail_writes_with(int count, int error);

// Probe answers, as --machine gives them.
void set_probe(const std::string& key, int value);

// Every speaker change since the reset, as "MICROSECONDS HZ" lines.
std::string speaker_log();

} // namespace machine::testing
