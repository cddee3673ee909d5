// Time in the window: machine time, moved only by the game's waits (machine_clock.h),
// over real time from a steady clock. A wait sleeps until the real moment its deadline
// comes, coarsely in SDL's event wait (so that input wakes it) and finely in a short
// precise sleep, never spinning; while the window is away it stands still.
#include <SDL.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "machine/core/core.h"
#include "machine/host.h"
#include "machine/sdl/clock.h"
#include "machine/sdl/input.h"
#include "machine/sdl/machine_clock.h"
#include "machine/sdl/run_figures.h"
#include "machine/sdl/window.h"
#include "machine/timer.h"

namespace machine::sdl {
namespace {

using Clock = std::chrono::steady_clock;

// Fixed at the first call, which may come during static construction.
Clock::time_point epoch() {
    static const Clock::time_point start = Clock::now();
    return start;
}

Clock::time_point time_of(uint64_t real) {
    uint64_t seconds = real / pit_input_hz;
    uint64_t rest = real % pit_input_hz;
    return epoch() + std::chrono::seconds(seconds) +
           std::chrono::nanoseconds(rest * 1000000000 / pit_input_hz);
}

// Waits longer than this go to SDL's event wait; the rest is slept precisely.
constexpr uint64_t coarse_cycles = pit_input_hz * 3 / 1000;

MachineClock machine_time;
// What the audio thread knows of the clock: the offset of machine time from real time,
// and whether the machine stands still.
std::atomic<uint64_t> audio_offset{0};
std::atomic<bool> audio_held{false};

void publish_offset() {
    audio_offset.store(machine_time.offset(), std::memory_order_release);
}

void wait_over(uint64_t target, bool woken) {
    if (machine_time.wait_ended(target, real_cycles(), woken)) time_moved();
    publish_offset();
}

} // namespace

uint64_t real_time_of(uint64_t machine_cycles) {
    return machine_time.real_at(machine_cycles);
}

uint64_t real_cycles_of_steady(uint64_t steady_ns) {
    auto start = uint64_t(
        std::chrono::duration_cast<std::chrono::nanoseconds>(epoch().time_since_epoch()).count());
    uint64_t ns = steady_ns > start ? steady_ns - start : 0;
    return ns / 1000000000 * pit_input_hz + ns % 1000000000 * pit_input_hz / 1000000000;
}

uint64_t real_cycles() {
    auto ns = uint64_t(
        std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - epoch()).count());
    return ns / 1000000000 * pit_input_hz + ns % 1000000000 * pit_input_hz / 1000000000;
}

void start_clock() {
    machine_time.start(real_cycles());
    publish_offset();
}

uint64_t audio_clock(bool& held) {
    held = audio_held.load(std::memory_order_acquire);
    uint64_t real = real_cycles();
    uint64_t offset = audio_offset.load(std::memory_order_acquire);
    return real > offset ? real - offset : 0;
}

void set_audio_clock(uint64_t offset, bool held) {
    audio_offset.store(offset, std::memory_order_release);
    audio_held.store(held, std::memory_order_release);
}

void stand_still() {
    uint64_t from = real_cycles();
    audio_held.store(true, std::memory_order_release);
    while (machine_away() && !close_seen()) {
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, 100)) {
            handle_event(event);
            while (SDL_PollEvent(&event))
                handle_event(event);
        }
        events_pumped();
        notes_tick();
        redraw_if_needed();
        print_mark_if_asked();
    }
    uint64_t to = real_cycles();
    machine_time.stood_still(from, to);
    figures().still_cycles += to - from;
    publish_offset();
    audio_held.store(false, std::memory_order_release);
}

void stand_aside(int ms) {
    uint64_t from = real_cycles();
    uint64_t until = from + uint64_t(ms) * pit_input_hz / 1000;
    audio_held.store(true, std::memory_order_release);
    bool events = SDL_WasInit(SDL_INIT_VIDEO) != 0;
    for (uint64_t now = from; now < until; now = real_cycles()) {
        int left = int((until - now) * 1000 / pit_input_hz) + 1;
        SDL_Event event;
        if (!events) {
            std::this_thread::sleep_for(std::chrono::milliseconds(left));
        } else if (SDL_WaitEventTimeout(&event, left)) {
            handle_event(event);
            while (SDL_PollEvent(&event))
                handle_event(event);
        }
        if (!events) continue;
        events_pumped();
        redraw_if_needed();
    }
    uint64_t to = real_cycles();
    machine_time.stood_still(from, to);
    figures().still_cycles += to - from;
    publish_offset();
    audio_held.store(false, std::memory_order_release);
}

uint64_t machine_now() {
    return machine_time.now();
}

void wait_for(uint64_t cycles, bool wake_on_input) {
    // Before sleeping the game has finished what it was drawing.
    present_if_drawn(!wake_on_input);
    latency().slept();
    bool pumped = false;
    for (;;) {
        // A closing window takes no more of the player's time: the machine runs on to
        // the game's next look at its input, where it learns of the close.
        if (close_seen() || core::closing()) return wait_over(cycles, false);
        if (machine_away()) {
            stand_still();
            continue;
        }
        if (wake_on_input && input_waiting()) return wait_over(cycles, true);
        uint64_t now = real_cycles();
        uint64_t due = machine_time.real_at(cycles);
        if (now >= due) return wait_over(cycles, false);
        // A frame that waits for its moment to go to the display is handed over in the
        // sleep, at that moment.
        uint64_t wake = std::min(due, present_waiting_frame());
        now = real_cycles();
        if (now >= due) return wait_over(cycles, false);
        if (wake <= now) continue;
        uint64_t left = wake - now;
        bool events = SDL_WasInit(SDL_INIT_VIDEO) != 0;
        if (events && left > coarse_cycles) {
            // Wake a millisecond early: the event wait is only as exact as that.
            uint64_t ms = left * 1000 / pit_input_hz - 1;
            SDL_Event event;
            bool got = SDL_WaitEventTimeout(&event, int(ms > 100 ? 100 : ms));
            events_pumped();
            if (got) {
                handle_event(event);
                while (SDL_PollEvent(&event))
                    handle_event(event);
            }
            pumped = true;
            continue;
        }
        if (events && !pumped) {
            pump_events();
            pumped = true;
            continue;
        }
        std::this_thread::sleep_until(time_of(wake));
    }
}

uint64_t next_input_due() {
    // A stretched release is the one input whose time is known ahead.
    uint64_t due = next_release_due();
    uint64_t now = machine_time.now();
    return due == core::never ? due : due > now ? due : now + 1;
}

} // namespace machine::sdl
