// The machine's sense of time: ticks delivered in order on their own times, sleeping
// waits, and the idle detection that turns polling loops into sleeps.
#include <chrono>
#include <thread>

#include "machine/core/core.h"
#include "machine/dos.h"
#include "machine/host.h"

namespace machine::core {
namespace {

uint64_t tick_time = 0; // time of the tick being delivered
bool delivering = false;
uint64_t last_retrace_seen = 0;
// Where the retrace after the last one seen begins: before then no retrace can begin, so
// a machine call (a menu polls thousands of times a second) need not reckon one.
uint64_t next_retrace_at = 0;
int polls_without_wait = 0;
uint64_t input_counter = 0;
uint64_t last_frame_wait = 0;
// A frame loop waits 70 times a second; a tenth of a second without a wait is a pause.
constexpr uint64_t idle_after_cycles = pit_input_hz / 10;
bool close_thrown = false;

// A game that asks for input this many times without sleeping in between is idle.
constexpr int idle_poll_limit = 64;
// Once it has slept so, it goes on sleeping after this many: a polling loop asks each of
// its questions again within that many (the title's asks five), so every moment still
// sees each question the loop asks, answered as the 64 would have been, at a quarter of
// the cost of an idle stretch. A frame's own wait ends the stretch.
constexpr int idle_repoll_limit = 8;
bool idle_stretch = false;

} // namespace

uint64_t now() {
    return delivering ? tick_time : host::clock_cycles();
}

void service() {
    if (delivering) return;
    // Machine time stands still until the next wait: one look at the clock serves.
    uint64_t t = host::clock_cycles();
    for (;;) {
        uint64_t due = next_tick_cycles();
        if (!interrupts_enabled() || due > t) break;
        tick_time = due;
        delivering = true;
        deliver_tick();
        delivering = false;
    }
    if (t < next_retrace_at) return;
    uint64_t retrace = retrace_index_at(t);
    next_retrace_at = retrace_start_cycles(retrace + 1);
    if (retrace != last_retrace_seen) {
        last_retrace_seen = retrace;
        latch_shown_frame();
        host::retrace_started();
    }
}

void sleep_until(uint64_t cycles, bool wake_on_input) {
    polls_without_wait = 0;
    idle_stretch = false;
    uint64_t stamp = input_counter;
    for (;;) {
        service();
        throw_if_closing();
        if (detail::close_requested) return;
        if (wake_on_input && input_counter != stamp) return;
        uint64_t t = host::clock_cycles();
        if (t >= cycles) return;
        uint64_t next = cycles;
        if (interrupts_enabled() && next_tick_cycles() < next) next = next_tick_cycles();
        // The retrace after the one service() has just seen.
        if (next_retrace_at < next) next = next_retrace_at;
        if (wake_on_input && host::next_input_cycles() < next) {
            next = host::next_input_cycles() < t ? t : host::next_input_cycles();
        }
        host::wait_until(next, wake_on_input);
        if (wake_on_input) host::poll_input();
    }
}

void note_input_poll() {
    if (delivering) return;
    if (++polls_without_wait < (idle_stretch ? idle_repoll_limit : idle_poll_limit)) return;
    uint64_t until = next_tick_cycles();
    uint64_t t = host::clock_cycles();
    uint64_t cap = t + pit_input_hz / 1000; // never idle longer than a millisecond
    if (until > cap || !interrupts_enabled()) until = cap;
    sleep_until(until, true);
    idle_stretch = true;
}

void note_frame_wait() {
    last_frame_wait = host::clock_cycles();
}
bool frames_idle() {
    return host::clock_cycles() - last_frame_wait > idle_after_cycles;
}

void note_input_arrived() {
    ++input_counter;
}

void request_close() {
    detail::close_requested = true;
    ++input_counter;
}
namespace detail {
bool close_requested = false;
void throw_closed_once() {
    if (!close_thrown && !delivering) {
        close_thrown = true;
        throw WindowClosed{};
    }
}
} // namespace detail

void reset_clock_state() {
    tick_time = 0;
    delivering = false;
    last_retrace_seen = 0;
    next_retrace_at = 0;
    polls_without_wait = 0;
    idle_stretch = false;
    input_counter = 0;
    detail::close_requested = false;
    close_thrown = false;
    last_frame_wait = 0;
}

} // namespace machine::core

namespace machine::host {
namespace detail {
constinit Host* chosen = nullptr;
Host& first_use() {
    chosen = &playing_host();
    return *chosen;
}
} // namespace detail
void use(Host& host) {
    detail::chosen = &host;
}
void Host::wait_for_other_program(int ms) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
bool Host::shared_files_held(bool, std::string&) {
    return true;
}
bool Host::shared_files_released(std::string&) {
    return true;
}
} // namespace machine::host
