// The 500 Hz timer tick and its user counters, and the game's random numbers.
// install_timer/restore_timer are called by the shell; counters by the creatures.
#pragma once
#include <cstdint>

#include "machine/timer.h"

// One tick counter: the tick adds one to `value` (it wraps at 65536).
struct UserCounter {
    uint16_t value;
    UserCounter* next;
};

constexpr uint32_t pit_clock_hz = 1193182;
constexpr uint16_t tick_divisor = 2386; // 1193182 / 2386 = 500.08 ticks a second
constexpr int16_t chain_every = 28;     // the machine's own clock runs on every 28th tick

extern UserCounter counter_list; // the anchor; its value never advances
extern int16_t chain_count;
// The handler found on vector 8 at install time: the machine's own clock tick.
extern machine::InterruptHandler previous_timer_handler;

void install_timer();
void restore_timer();
void timer_tick();

// A fresh counter at 0, appended to counter_list. Ends the program with status 209 when
// no memory can be had (with the timer unhooked first, if it was hooked).
UserCounter* new_counter();
void free_counters();
bool timer_installed();

// (n * r) / 32768 with r the next 15-bit random value: 0..n-1 for n >= 1.
int16_t random_below(int16_t n);
// lower..upper inclusive, the bounds in either order.
int16_t random_between(int16_t a, int16_t b);
// Seeds from the low 16 bits of the calendar time in seconds.
void seed_random();
// The generator itself: 0..32767.
int16_t random_next();
void random_seed(uint16_t seed);
