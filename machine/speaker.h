// The PC speaker: timer channel 2 (loaded through timer_port_out on 0x42/0x43) gated by
// bits 0 and 1 of port 0x61. While both are set it sounds 1193182 / divisor Hz.
// Implemented in machine/core/speaker.cpp; the back end turns changes into sound.
#pragma once
#include <cstdint>

namespace machine {

constexpr uint8_t speaker_gate_bits = 0x03;

uint8_t speaker_port_in();
void speaker_port_out(uint8_t value);

// What sounds now: 0 when silent, else the tone in Hz (rounded down).
uint32_t speaker_frequency();

} // namespace machine
