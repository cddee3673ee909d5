// Port 0x61's speaker bits over timer channel 2: every change of what sounds is handed
// to the back end with the time of the tick (or call) that made it.
#include "machine/speaker.h"

#include "machine/core/core.h"
#include "machine/host.h"
#include "machine/timer.h"

namespace machine {
namespace {

uint8_t port61 = 0;
uint32_t channel2_divisor = 65536;
uint32_t sounding = 0; // divisor now sounding, 0 when silent

void update_output() {
    uint32_t want = (port61 & speaker_gate_bits) == speaker_gate_bits ? channel2_divisor : 0;
    if (want == sounding) return;
    sounding = want;
    host::speaker_changed(core::now(), want);
}

} // namespace

namespace core {
void speaker_divisor_written(uint32_t divisor) {
    channel2_divisor = divisor;
    update_output();
}
void speaker_reset() {
    port61 = 0;
    channel2_divisor = 65536;
    sounding = 0;
}
} // namespace core

uint8_t speaker_port_in() {
    core::service();
    return port61;
}

void speaker_port_out(uint8_t value) {
    core::service();
    port61 = value;
    update_output();
}

uint32_t speaker_frequency() {
    return sounding ? pit_input_hz / sounding : 0;
}

} // namespace machine
