// Timer channel 0 and its interrupt, the vectors, the CPU's interrupt flag, and the
// machine's own clock handler that vector 8 holds until the game hooks it.
#include "machine/timer.h"

#include "machine/core/core.h"
#include "machine/host.h"

namespace machine {
namespace {

// Timer state lives here as a divisor for each channel and the cycle at which channel 0's next
// tick is due. Port writes assemble a divisor and pass it to load_divisor; deliver_tick counts a
// tick, moves the due time on and calls the handler in the timer vector. timer_reset must run
// first for that vector to hold bios_clock_tick, which stays until dos_set_vector replaces it.
void bios_clock_tick();

struct PitChannel {
    uint32_t divisor = 65536;
    uint8_t mode = 3;
    uint8_t access = 3; // 3: low byte then high byte
    bool expect_high = false;
    uint16_t latch_low = 0;
};

PitChannel channel[3];
uint64_t next_tick = 65536;
bool interrupts_on = true;
InterruptHandler vectors[256] = {};
uint64_t ticks = 0;
uint64_t bios_calls = 0;
uint64_t bios_last = 0;
uint32_t bios_tick_count = 0; // the BIOS data area's clock count at 0040:006C
bool eoi_pending = false;

void bios_clock_tick() {
    ++bios_calls;
    // deliver_tick has already counted the current tick, so this is its number, counting from 1.
    bios_last = ticks;
    ++bios_tick_count;
    eoi_pending = false; // the BIOS handler acknowledges the controller itself
}

void load_divisor(int c, uint16_t value) {
    // A 16-bit count cannot hold 65536, so 0 stands for it.
    channel[c].divisor = value == 0 ? 65536u : value;
    // A new channel 0 divisor starts a full period from now: 16384 written at cycle 100000 makes
    // the next tick due at 116384.
    if (c == 0) next_tick = core::now() + channel[0].divisor;
}

} // namespace

namespace core {

uint64_t next_tick_cycles() {
    return next_tick;
}
bool interrupts_enabled() {
    return interrupts_on;
}

void deliver_tick() {
    ++ticks;
    // Added to the old due time, not to now, so late delivery does not accumulate as drift. It
    // precedes the handler, so a divisor the handler loads sets the due time last.
    next_tick += channel[0].divisor;
    eoi_pending = true;
    InterruptHandler handler = vectors[timer_vector];
    if (handler) handler();
}

void timer_reset() {
    for (auto& c : channel)
        c = PitChannel{};
    next_tick = 65536;
    interrupts_on = true;
    for (auto& v : vectors)
        v = nullptr;
    vectors[timer_vector] = &bios_clock_tick;
    ticks = bios_calls = bios_last = 0;
    bios_tick_count = 0;
    eoi_pending = false;
}
} // namespace core

void timer_port_out(uint16_t port, uint8_t value) {
    core::service();
    if (port == pic_command_port) {
        if (value == pic_end_of_interrupt) eoi_pending = false;
        return;
    }
    if (port == pit_command_port) {
        // 0x36, for example, selects channel 0, access 3 and mode 3.
        int c = value >> 6;
        if (c == 3) return;                  // read-back command: nothing reads back here
        if (((value >> 4) & 3) == 0) return; // counter latch
        channel[c].access = (value >> 4) & 3;
        channel[c].mode = (value >> 1) & 7;
        // A low byte still waiting for its high byte is dropped.
        channel[c].expect_high = false;
        return;
    }
    int c = port - pit_channel0_port;
    if (c < 0 || c > 2) return;
    PitChannel& ch = channel[c];
    uint16_t count = 0;
    if (ch.access == 1) {
        count = value;
    } else if (ch.access == 2) {
        count = uint16_t(value << 8);
    } else if (!ch.expect_high) {
        ch.latch_low = value;
        ch.expect_high = true;
        return;
    } else {
        ch.expect_high = false;
        // Low byte 0x00 then high byte 0x40 gives 0x4000; until the second byte the old divisor
        // stays in force.
        count = uint16_t(ch.latch_low | (value << 8));
    }
    load_divisor(c, count);
    if (c == 2) core::speaker_divisor_written(ch.divisor);
}

void cpu_disable_interrupts() {
    core::service();
    interrupts_on = false;
}

void cpu_enable_interrupts() {
    // Set before core::service(), which therefore runs with interrupts on; cpu_disable_interrupts
    // services first, under the old flag.
    interrupts_on = true;
    core::service();
}

InterruptHandler dos_get_vector(uint8_t vector) {
    core::service();
    return vectors[vector];
}

void dos_set_vector(uint8_t vector, InterruptHandler handler) {
    core::service();
    vectors[vector] = handler;
}

void cpu_halt_until_tick() {
    core::service();
    core::note_frame_wait();
    // Taken after core::service(), so ticks delivered there do not end the wait.
    uint64_t before = ticks;
    while (ticks == before && !core::closing()) {
        // Read afresh on each pass, since a delivered tick or a new divisor moves it.
        uint64_t due = core::next_tick_cycles();
        core::sleep_until(due, false);
        if (!interrupts_on) break; // a halted CPU with interrupts off would never wake
    }
}

uint64_t timer_ticks_delivered() {
    return ticks;
}
uint64_t bios_clock_calls() {
    return bios_calls;
}
uint64_t bios_clock_last_tick() {
    return bios_last;
}
uint32_t timer_divisor() {
    return channel[0].divisor;
}

} // namespace machine
