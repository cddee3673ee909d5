// The window's host: the game played in the window (host.cpp, which hands each call to
// the part that does it: the clock, the input, the picture, the sound). Watching a
// recording (watch.cpp) is a host of its own built on it.
#pragma once
#include "machine/host.h"

namespace machine::sdl {

class WindowHost : public host::Host {
  public:
    uint64_t clock_cycles() override;
    void wait_until(uint64_t cycles, bool wake_on_input) override;
    uint64_t next_input_cycles() override;
    void poll_input() override;
    void retrace_started() override;
    void display_needed() override;
    void video_mode_set(uint8_t mode) override;
    void speaker_changed(uint64_t cycles, uint32_t divisor_or_zero) override;
    void mouse_mode_changed(bool relative) override;
    void mouse_position_set(int screen_x, int screen_y) override;
    // Drawn and answering while another game holds the table's lock.
    void wait_for_other_program(int ms) override;
};

} // namespace machine::sdl
