// The 8253/8254 interval timer, the interrupt controller's end-of-interrupt port, the
// interrupt vectors and the processor's interrupt flag. The tick of channel 0 runs the
// handler on vector 8 at the divisor's rate; the machine's own clock handler is what the
// vector holds at start. Implemented in machine/core/timer.cpp.
#pragma once
#include <cstdint>

namespace machine {

constexpr uint32_t pit_input_hz = 1193182;
constexpr uint16_t pit_channel0_port = 0x40;
constexpr uint16_t pit_channel2_port = 0x42;
constexpr uint16_t pit_command_port = 0x43;
constexpr uint16_t pic_command_port = 0x20;
constexpr uint8_t pic_end_of_interrupt = 0x20;
constexpr uint8_t timer_vector = 8;

using InterruptHandler = void (*)();

// OUT to 0x40, 0x42, 0x43 (timer) or 0x20 (interrupt controller).
void timer_port_out(uint16_t port, uint8_t value);

// CLI and STI: while disabled no tick is delivered; the ones that came due wait.
void cpu_disable_interrupts();
void cpu_enable_interrupts();

// INT 21h AH=35h / AH=25h.
InterruptHandler dos_get_vector(uint8_t vector);
void dos_set_vector(uint8_t vector, InterruptHandler handler);

// HLT: sleeps until the next timer tick has been delivered.
void cpu_halt_until_tick();

// Measurements for tests: ticks of channel 0 so far, calls of the machine's own clock
// handler so far, and the tick index (1-based) at which it was last called.
uint64_t timer_ticks_delivered();
uint64_t bios_clock_calls();
uint64_t bios_clock_last_tick();
uint32_t timer_divisor();

} // namespace machine
