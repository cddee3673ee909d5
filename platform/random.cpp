// The game's only source of chance: a 15-bit linear congruential generator, seeded
// from the calendar clock, and the two ways the game draws from it.
#include "machine/dos.h"
#include "platform/timer.h"

namespace {

uint32_t random_state = 1;

} // namespace

int16_t random_next() {
    random_state = random_state * 1103515245u + 12345u;
    return int16_t((random_state >> 16) & 0x7FFF);
}

void random_seed(uint16_t seed) {
    random_state = seed;
}

// The clock has whole seconds only: two seedings in one second repeat the sequence.
void seed_random() {
    random_seed(uint16_t(machine::dos_time_seconds() & 0xFFFF));
}

int16_t random_below(int16_t n) {
    return int16_t((int32_t(n) * random_next()) / 32768);
}

int16_t random_between(int16_t a, int16_t b) {
    if (a == b) return a;
    int16_t lower = a < b ? a : b;
    int16_t upper = a < b ? b : a;
    return int16_t(lower + random_below(int16_t(upper - lower + 1)));
}
