// Real time for the machine: a steady clock counted in timer input cycles, and waits
// that sleep, coarse in SDL's event wait (so that input wakes them) and fine in a short
// precise sleep, never spinning.
#include <chrono>
#include <thread>

#include "machine/core/core.h"
#include "machine/host.h"
#include "machine/sdl/backend.h"
#include "machine/timer.h"

namespace machine::host {
namespace {

using Clock = std::chrono::steady_clock;

// Fixed at the first call, which may come during static construction.
Clock::time_point epoch() {
    static const Clock::time_point start = Clock::now();
    return start;
}

Clock::time_point time_of(uint64_t cycles) {
    uint64_t seconds = cycles / pit_input_hz;
    uint64_t rest = cycles % pit_input_hz;
    return epoch() + std::chrono::seconds(seconds) +
           std::chrono::nanoseconds(rest * 1000000000 / pit_input_hz);
}

// Waits longer than this go to SDL's event wait; the rest is slept precisely.
constexpr uint64_t coarse_cycles = pit_input_hz * 3 / 1000;

} // namespace

uint64_t clock_cycles() {
    auto ns = uint64_t(
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - epoch()).count());
    return ns / 1000000000 * pit_input_hz + ns % 1000000000 * pit_input_hz / 1000000000;
}

void wait_until(uint64_t cycles, bool wake_on_input) {
    // Before sleeping the game has finished what it was drawing.
    sdl::present_if_drawn(!wake_on_input);
    sdl::latency().slept();
    uint64_t stamp = core::input_stamp();
    bool pumped = false;
    for (;;) {
        if (core::closing()) return;
        if (wake_on_input && core::input_stamp() != stamp) return;
        uint64_t now = clock_cycles();
        if (now >= cycles) return;
        uint64_t left = cycles - now;
        bool events = SDL_WasInit(SDL_INIT_VIDEO) != 0;
        if (events && left > coarse_cycles) {
            // Wake a millisecond early: the event wait is only as exact as that.
            uint64_t ms = left * 1000 / pit_input_hz - 1;
            SDL_Event event;
            bool got = SDL_WaitEventTimeout(&event, int(ms > 100 ? 100 : ms));
            sdl::events_pumped();
            if (got) {
                sdl::handle_event(event);
                while (SDL_PollEvent(&event))
                    sdl::handle_event(event);
            }
            pumped = true;
            continue;
        }
        if (events && !pumped) {
            sdl::pump_events();
            pumped = true;
            continue;
        }
        std::this_thread::sleep_until(time_of(cycles));
    }
}

uint64_t next_input_cycles() {
    return core::never;
}

} // namespace machine::host
