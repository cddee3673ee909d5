// Test hooks for in-process tests on the headless machine.
#include "machine/testing.h"

#include "machine/core/core.h"
#include "machine/core/dos_clock.h"
#include "machine/core/host_files.h"
#include "machine/core/input_event.h"
#include "machine/core/power_on.h"
#include "machine/headless/headless.h"
#include "machine/keyboard.h"
#include "machine/timer.h"

namespace machine::testing {

using headless::state;

// Gives each test a fresh machine. The whole state is replaced first, dropping queued events and
// captured speaker lines; the log flag and the limit must be set after that or they would be
// wiped.
void reset_machine() {
    core::power_on();
    auto& s = state();
    s = headless::State{};
    s.keep_speaker_log = true;
    // An hour of virtual time, after which a wait that goes further ends the run.
    s.limit = uint64_t(3600) * pit_input_hz;
    core::probes() = core::Probes{};
    core::set_calendar_start(668347200);
    core::set_calendar_local(false);
    core::set_date_source(nullptr);
}

void advance_cycles(uint64_t cycles) {
    core::sleep_until(core::now() + cycles, false);
}
void advance_ms(double ms) {
    advance_cycles(uint64_t(ms * pit_input_hz / 1000.0 + 0.5));
}
uint64_t now_cycles() {
    return core::now();
}

// Delivered at once, stamped with the present time, without passing through the event queue that
// the schedule functions use.
void move_mouse(int x, int y) {
    core::deliver({core::now(), core::InputKind::move, x, y});
}
void press_button(int button, bool down) {
    core::deliver({core::now(), down ? core::InputKind::press : core::InputKind::release, button});
}
void type_key(uint8_t byte) {
    core::deliver({core::now(), core::InputKind::key, byte});
}
void type_extended(uint8_t scan) {
    core::deliver({core::now(), core::InputKind::extended_key, scan});
}
void close_window() {
    core::request_close();
}
// The time is a point on the machine's clock, not a delay from this call.
void close_window_at_ms(double ms) {
    headless::Event e;
    e.cycles = uint64_t(ms * pit_input_hz / 1000.0 + 0.5);
    e.command = headless::Command::quit;
    state().events.push_back(e);
}
namespace {
// Appends without sorting, and poll_input looks only at the front, so calls must come in time
// order: an event for 50 ms queued after one for 200 ms is held back until 200 ms.
void schedule(double ms, headless::Command command, int a, int b = 0) {
    headless::Event e;
    e.cycles = uint64_t(ms * pit_input_hz / 1000.0 + 0.5);
    e.command = command;
    e.a = a;
    e.b = b;
    state().events.push_back(e);
}
} // namespace

void schedule_move(double ms, int x, int y) {
    schedule(ms, headless::Command::move, x, y);
}
void schedule_button(double ms, int button, bool down) {
    schedule(ms, down ? headless::Command::press : headless::Command::release, button);
}
void schedule_key(double ms, uint8_t byte) {
    schedule(ms, headless::Command::key, byte);
}
void schedule_extended(double ms, uint8_t scan) {
    schedule(ms, headless::Command::extended_key, scan);
}
// A null observer turns the callback off, since retrace_started tests it before calling.
void set_retrace_observer(void (*observer)()) {
    state().retrace_observer = observer;
}

void fail_allocation(int nth) {
    core::fail_allocation_in(nth);
}

void fail_next_folder_sync() {
    core::fail_next_folder_sync();
}

void fail_locks_with(int error) {
    core::fail_locks_with(error);
}

void fail_writes_with(int count, int error) {
    core::host_files::fail_writes_with(count, error);
}

// A key that matches none of the four leaves the probes unchanged.
void set_probe(const std::string& key, int value) {
    auto& p = core::probes();
    if (key == "cpu")
        p.cpu = value;
    else if (key == "fpu")
        p.fpu = value;
    else if (key == "video")
        p.video = value;
    else if (key == "mouse")
        p.mouse = value != 0;
}

// Holds the lines gathered by speaker_changed since reset_machine turned the keeping on.
std::string speaker_log() {
    return state().speaker_lines;
}

} // namespace machine::testing
