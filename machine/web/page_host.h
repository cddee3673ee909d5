// The page's host: the game played in the page (host.cpp). Watching a recording
// (watch.cpp) is a host of its own built on it.
#pragma once
#include "machine/host.h"

namespace machine::web {

class PageHost : public host::Host {
  public:
    uint64_t clock_cycles() override;
    void wait_until(uint64_t cycles, bool wake_on_input) override;
    uint64_t next_input_cycles() override;
    void poll_input() override;
    void retrace_started() override;
    void display_needed() override {}
    void video_mode_set(uint8_t mode) override;
    void speaker_changed(uint64_t cycles, uint32_t divisor_or_zero) override;
    void mouse_mode_changed(bool relative) override;
    void mouse_position_set(int screen_x, int screen_y) override;
    bool shared_files_held(bool exclusive, std::string& why) override;
    bool shared_files_released(std::string& why) override;
};

} // namespace machine::web
