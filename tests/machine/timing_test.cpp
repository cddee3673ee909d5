// The machine's clock: ticks at the divisor's rate delivered in order, retraces at
// 70.086 Hz, sleeping waits and the idle detection of polling loops.
#include <gtest/gtest.h>

#include "machine/console.h"
#include "machine/core/core.h"
#include "machine/dos.h"
#include "machine/keyboard.h"
#include "machine/speaker.h"
#include "machine/testing.h"
#include "machine/timer.h"
#include "machine/video.h"

namespace {

// Shared between counting_handler and the tests. SetUp zeroes only this count, so
// last_handler_time means something only after a tick has reached the handler in the same test.
uint64_t handler_calls = 0;
uint64_t last_handler_time = 0;
void counting_handler() {
    ++handler_calls;
    last_handler_time = machine::testing::now_cycles();
    // On a PC the interrupt controller holds further ticks back until this acknowledgement, so a
    // handler that replaces the timer vector has to send it itself.
    machine::timer_port_out(machine::pic_command_port, machine::pic_end_of_interrupt);
}

void program_channel0(uint16_t divisor) {
    machine::timer_port_out(machine::pit_command_port, 0x34);
    // Low byte first, then high: 2386 is 0x0952 and goes out as 0x52, 0x09.
    machine::timer_port_out(machine::pit_channel0_port, uint8_t(divisor & 0xFF));
    machine::timer_port_out(machine::pit_channel0_port, uint8_t(divisor >> 8));
}

class Timing : public ::testing::Test {
  protected:
    void SetUp() override {
        machine::testing::reset_machine();
        handler_calls = 0;
    }
};

TEST_F(Timing, SixtySecondsGiveTheExactTickAndRetraceCounts) {
    // A minute is long enough to expose a slightly wrong rate: a divisor of 2385 would give about
    // 30017 ticks, well outside the tolerance of 1.
    program_channel0(2386);
    uint64_t ticks_before = machine::timer_ticks_delivered();
    uint64_t retraces_before = machine::vga_retrace_count();
    machine::testing::advance_ms(60000);
    // 60 s x 1193182 / 2386 = 30004.6 ticks; 60 s x 70.086 = 4205.2 retraces.
    EXPECT_NEAR(double(machine::timer_ticks_delivered() - ticks_before), 30005, 1);
    EXPECT_NEAR(double(machine::vga_retrace_count() - retraces_before), 4205, 1);
}

TEST_F(Timing, TheDefaultClockRunsAt18Hz) {
    machine::testing::advance_ms(10000);
    // 10 s x 1193182 / 65536 = 182.06 calls. The default divisor is one more than 16 bits can
    // hold, hence the wider value below.
    EXPECT_NEAR(double(machine::bios_clock_calls()), 182, 1);
    EXPECT_EQ(machine::timer_divisor(), 65536u);
}

TEST_F(Timing, EachTickRunsAtItsOwnTimeAndNoneWhileInterruptsAreOff) {
    machine::dos_set_vector(machine::timer_vector, &counting_handler);
    program_channel0(2386);
    uint64_t start = machine::testing::now_cycles();
    machine::testing::advance_cycles(2386 * 10);
    EXPECT_EQ(handler_calls, 10u);
    // The tenth tick falls exactly on the end of the advance, so a deadline equal to the new time
    // counts as reached.
    EXPECT_EQ(last_handler_time, start + 2386 * 10);

    machine::cpu_disable_interrupts();
    machine::testing::advance_cycles(2386 * 5);
    EXPECT_EQ(handler_calls, 10u);
    machine::cpu_enable_interrupts(); // the ticks that came due are delivered now
    // Five periods passed while interrupts were off, but only a lower bound is checked: at least
    // one tick must arrive on enabling.
    EXPECT_GE(handler_calls, 11u);
}

TEST_F(Timing, TheRetraceWaitReturnsAtTheStartOfTheNextRetrace) {
    machine::vga_wait_retrace_start();
    uint64_t first = machine::vga_retrace_count();
    EXPECT_TRUE(machine::vga_in_vertical_retrace());
    machine::vga_wait_retrace_start(); // called during a retrace: waits for the next one
    EXPECT_EQ(machine::vga_retrace_count(), first + 1);
    uint64_t t = machine::testing::now_cycles();
    // Retrace n starts at n x 17024.54 cycles from the reset, rounded down: the first at 17024,
    // the second at 34049. Multiplying before dividing keeps the rounding from adding up over many
    // retraces.
    EXPECT_EQ(t, (first + 1) * 1193182000ull / 70086);
}

TEST_F(Timing, PollingTheKeyboardSleepsInsteadOfSpinning) {
    uint64_t start = machine::testing::now_cycles();
    for (int i = 0; i < 10000; ++i)
        machine::keyboard_key_waiting();
    // Each idle stretch sleeps about a millisecond, so virtual time moves on.
    EXPECT_GT(machine::testing::now_cycles() - start, uint64_t(1193182 / 10));
}

TEST_F(Timing, DelayWaitsItsMilliseconds) {
    uint64_t start = machine::testing::now_cycles();
    machine::delay_ms(300);
    // 357954.6 cycles, cut to 357954 by the integer division.
    EXPECT_EQ(machine::testing::now_cycles() - start, 300u * 1193182 / 1000);
}

TEST_F(Timing, HaltingWakesAtTheNextTick) {
    program_channel0(2386);
    uint64_t ticks = machine::timer_ticks_delivered();
    machine::cpu_halt_until_tick();
    EXPECT_EQ(machine::timer_ticks_delivered(), ticks + 1);
}

TEST_F(Timing, SpeakerChangesAreLoggedAtTheirTime) {
    machine::testing::advance_cycles(1193182);
    machine::timer_port_out(machine::pit_command_port, 0xB6);
    machine::timer_port_out(machine::pit_channel2_port, uint8_t(1193 & 0xFF));
    machine::timer_port_out(machine::pit_channel2_port, uint8_t(1193 >> 8));
    // Reading the port first changes only the two low bits and keeps the others; the write with
    // 0xFC below clears the same two.
    machine::speaker_port_out(machine::speaker_port_in() | 3);
    EXPECT_EQ(machine::speaker_frequency(), 1000u);
    machine::testing::advance_cycles(2 * 1193182);
    machine::speaker_port_out(machine::speaker_port_in() & 0xFC);
    EXPECT_EQ(machine::speaker_frequency(), 0u);
    // Each entry is the time in microseconds and the frequency in hertz, 0 for silence: 1193182
    // cycles are one second, and 1193182 / 1193 gives 1000 Hz.
    EXPECT_EQ(machine::testing::speaker_log(), "1000000 1000\n3000000 0\n");
}

TEST_F(Timing, ClosingTheWindowIsReportedOnceThenWaitsReturnAtOnce) {
    machine::testing::close_window();
    // This call takes the one report of the closing; the waits after it must neither throw nor
    // move time, and a key read yields Esc.
    EXPECT_THROW(machine::keyboard_key_waiting(), machine::WindowClosed);
    uint64_t t = machine::testing::now_cycles();
    machine::delay_ms(5000);
    machine::vga_wait_retrace_start();
    EXPECT_EQ(machine::keyboard_read(), machine::key_esc);
    EXPECT_EQ(machine::testing::now_cycles(), t);
}

TEST_F(Timing, AGameThatStopsWaitingForFramesIsIdle) {
    machine::vga_wait_retrace_start();
    EXPECT_FALSE(machine::core::frames_idle());
    machine::delay_ms(50);
    EXPECT_FALSE(machine::core::frames_idle());
    machine::delay_ms(100); // the pause's wait, or a wait for a key
    // Together the two delays make 150 ms without a frame wait, so the idle limit lies between 50
    // and 150 ms.
    EXPECT_TRUE(machine::core::frames_idle());
    machine::cpu_halt_until_tick(); // the insect wave paces its frames by the tick
    EXPECT_FALSE(machine::core::frames_idle());
}

} // namespace
