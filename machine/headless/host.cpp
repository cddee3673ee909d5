// The headless host: virtual time that moves only when the game waits, input from the
// script, and the speaker written to a log.
#include "machine/host.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "machine/core/core.h"
#include "machine/core/input_event.h"
#include "machine/core/terminal.h"
#include "machine/dos.h"
#include "machine/headless/headless.h"
#include "machine/timer.h"

namespace machine::headless {
namespace {

class RunnerHost final : public host::Host {
  public:
    // The clock and the input are asked for at every machine call: the state is at hand.
    uint64_t clock_cycles() override { return s_.now; }
    void wait_until(uint64_t cycles, bool wake_on_input) override;
    uint64_t next_input_cycles() override;
    void poll_input() override;
    void retrace_started() override;
    void display_needed() override {}
    void video_mode_set(uint8_t mode) override;
    void speaker_changed(uint64_t cycles, uint32_t divisor) override;
    void mouse_mode_changed(bool) override {}
    void mouse_position_set(int screen_x, int screen_y) override;

  private:
    State& s_ = state();
};

void RunnerHost::wait_until(uint64_t cycles, bool) {
    auto& s = state();
    if (s.stop_status) throw ProgramExit{s.stop_status};
    if (cycles > s.limit) {
        s.now = s.limit;
        s.limit_hit = true;
        if (s.limit_message.empty()) {
            char said[80];
            std::snprintf(said, sizeof said, "stopped after %" PRIu64 " seconds of virtual time",
                          s.limit / pit_input_hz);
            s.limit_message = said;
        }
        core::terminal_message("snarlwyrm-headless: %s\n", s.limit_message.c_str());
        throw ProgramExit{s.limit_status};
    }
    if (cycles > s.now) s.now = cycles;
}

uint64_t RunnerHost::next_input_cycles() {
    auto& s = state();
    uint64_t script = s.next_event < s.events.size() ? s.events[s.next_event].cycles : core::never;
    uint64_t replay = s.replay ? s.replay->next_input_cycles() : core::never;
    return std::min(script, replay);
}

void RunnerHost::poll_input() {
    auto& s = s_;
    // A replay takes no script: each is the whole of the input.
    while (s.next_event < s.events.size() && s.events[s.next_event].cycles <= s.now)
        apply(s.events[s.next_event++]);
    if (s.replay) s.replay->deliver_until(s.now);
}

void RunnerHost::retrace_started() {
    headless::frame_hashes_at_retrace();
    if (state().retrace_observer) state().retrace_observer();
}

void RunnerHost::video_mode_set(uint8_t) {
    state().mode_was_set = true;
    core::set_terminal_echo(false);
}

void RunnerHost::speaker_changed(uint64_t cycles, uint32_t divisor) {
    auto& s = state();
    if (s.keep_speaker_changes) s.speaker_changes.emplace_back(cycles, divisor);
    if (!s.speaker_log && !s.keep_speaker_log) return;
    char line[64];
    int n = std::snprintf(line, sizeof line, "%" PRIu64 " %u\n",
                          uint64_t(cycles * 1000000 / pit_input_hz),
                          divisor ? unsigned(pit_input_hz / divisor) : 0u);
    if (s.speaker_log) std::fwrite(line, 1, size_t(n), s.speaker_log);
    if (s.keep_speaker_log) s.speaker_lines.append(line, size_t(n));
}

// No system pointer to move; tests see where the driver placed its own.
void RunnerHost::mouse_position_set(int screen_x, int screen_y) {
    auto& s = state();
    ++s.pointer_placements;
    s.placed_x = screen_x;
    s.placed_y = screen_y;
}

} // namespace
} // namespace machine::headless

namespace machine::host {
Host& playing_host() {
    static headless::RunnerHost runner;
    return runner;
}
} // namespace machine::host
