// The 500 Hz tick: its rate, the chained clock, the user counters, and putting the
// standard timer back.
#include <gtest/gtest.h>

#include <string>

#include "machine/dos.h"
#include "machine/speaker.h"
#include "machine/testing.h"
#include "machine/timer.h"
#include "machine/video.h"
#include "platform/sound.h"
#include "platform/timer.h"
#include "platform/video.h"

namespace {

// Runs the emulated machine for counted ticks and checks what the timer handler does on them: it
// steps the sound, raises the user counters and passes some ticks on to the clock handler it
// replaced. install_timer hooks the handler and restore_timer undoes it. The fixture takes the
// existing counters off the global list while a test runs and puts them back afterwards.
constexpr uint64_t tick_cycles = 2386;

void quiet_sound() {
    if (effect_queue == nullptr) alloc_sound_queues();
    effect_count = effect_pos = effect_wait = effect_active = 0;
    loop_count = loop_pos = loop_wait = loop_active = 0;
    sound_busy = 0;
    sound_enabled = 0;
}

void advance_ticks(uint64_t n) {
    machine::testing::advance_cycles(n * tick_cycles);
}

// The game's own counters stay out of the way: each test works on a list of its own.
class Timer : public ::testing::Test {
  protected:
    void SetUp() override {
        machine::testing::reset_machine();
        quiet_sound();
        // Restarts the count towards the next chained clock call, so that the first one comes on
        // tick 28 of each test.
        chain_count = 0;
        saved_counters = counter_list.next;
        counter_list.next = nullptr;
    }
    // The order matters: the timer is unhooked before the counters it walks are freed, and the
    // saved counters are hung back only after that, or they would be freed too.
    void TearDown() override {
        if (timer_installed()) restore_timer();
        machine::testing::fail_allocation(0);
        free_counters();
        counter_list.next = saved_counters;
        quiet_sound();
    }
    UserCounter* saved_counters = nullptr;
};

TEST_F(Timer, SixtySecondsGiveTheTicksAndTheFrames) {
    install_timer();
    uint64_t ticks_before = machine::timer_ticks_delivered();
    machine::testing::advance_ms(60000);
    // 60 seconds of the input clock divided by 2386 cycles per tick come to about 30005.
    EXPECT_NEAR(double(machine::timer_ticks_delivered() - ticks_before), 30005, 1);

    // A frame loop paced by the retrace wait, the timer running under it.
    uint64_t retraces_before = machine::vga_retrace_count();
    uint64_t end = machine::testing::now_cycles() + 60ull * machine::pit_input_hz;
    int frames = 0;
    for (;;) {
        wait_retrace();
        // The wait that runs past the end is not counted as a frame, which is why the retrace
        // count below is one higher.
        if (machine::testing::now_cycles() > end) break;
        ++frames;
    }
    EXPECT_NEAR(frames, 4205, 1);
    EXPECT_EQ(machine::vga_retrace_count() - retraces_before, uint64_t(frames) + 1);
}

TEST_F(Timer, InstallingHooksTheTickAndSwitchesSoundOn) {
    // Leftover values that installing must clear.
    loop_count = loop_pos = effect_count = effect_pos = loop_active = 5;
    sound_enabled = 0;
    // Taken before the hook goes in, since this is the handler that has to be saved.
    machine::InterruptHandler clock = machine::dos_get_vector(machine::timer_vector);
    install_timer();
    EXPECT_TRUE(timer_installed());
    EXPECT_EQ(machine::timer_divisor(), 2386u);
    EXPECT_EQ(machine::dos_get_vector(machine::timer_vector), &timer_tick);
    EXPECT_EQ(previous_timer_handler, clock);
    EXPECT_EQ(sound_enabled, 1);
    EXPECT_EQ(loop_count + loop_pos + effect_count + effect_pos + loop_active + sound_busy, 0);
}

TEST_F(Timer, TheMachineClockIsChainedOnEvery28thTickOnly) {
    install_timer();
    uint64_t base = machine::timer_ticks_delivered();
    uint64_t calls_before = machine::bios_clock_calls();
    for (uint64_t tick = 1; tick <= 84; ++tick) {
        advance_ticks(1);
        ASSERT_EQ(machine::timer_ticks_delivered(), base + tick);
        // Integer division gives the calls due: 0 up to tick 27, 1 from tick 28, 3 on tick 84.
        // That is about 18 a second, near the clock's normal rate.
        EXPECT_EQ(machine::bios_clock_calls() - calls_before, tick / 28) << "tick " << tick;
    }
    EXPECT_EQ(machine::bios_clock_last_tick(), base + 84);
}

TEST_F(Timer, ACounterRisesOncePerTickAndWrapsAt65536) {
    UserCounter* first = new_counter();
    UserCounter* second = new_counter();
    EXPECT_EQ(first->value, 0);
    EXPECT_EQ(counter_list.next, first);
    EXPECT_EQ(first->next, second);
    EXPECT_EQ(second->next, nullptr);
    advance_ticks(10); // not hooked yet: nothing counts
    EXPECT_EQ(first->value, 0);

    install_timer();
    advance_ticks(500);
    EXPECT_EQ(first->value, 500);
    EXPECT_EQ(second->value, 500);
    EXPECT_EQ(counter_list.value, 0); // the anchor never counts
    first->value = 0;
    advance_ticks(65536);
    // The value has 16 bits: 65536 more ticks bring the first counter back to 0 and the second to
    // the 500 it had.
    EXPECT_EQ(first->value, 0);
    EXPECT_EQ(second->value, uint16_t(500 + 65536));
}

TEST_F(Timer, ATickDuringTheSoundStepStillCountsAndChains) {
    UserCounter* counter = new_counter();
    install_timer();
    play_note(1000, 0);
    // Set after install_timer, which clears it. The flag keeps the sound step from being entered
    // again, so the queued note stays at position 0, but the rest of the tick goes on.
    sound_busy = 1; // as if the tick had come in while the step ran
    advance_ticks(30);
    EXPECT_EQ(counter->value, 30);
    // 30 ticks are one chained call at 28 and two more towards the next.
    EXPECT_EQ(chain_count, 2);
    EXPECT_EQ(effect_pos, 0);
    EXPECT_EQ(machine::speaker_frequency(), 0u);
}

TEST_F(Timer, RestoringSilencesTheSpeakerAndGoesBackTo18Hz) {
    install_timer();
    // Lasts 501 ticks, so it is certainly still sounding when the timer is restored.
    play_note(1000, 500);
    advance_ticks(3);
    ASSERT_EQ(machine::speaker_frequency(), 1000u);
    restore_timer();
    EXPECT_EQ(machine::speaker_frequency(), 0u);
    EXPECT_EQ(sound_enabled, 0);
    EXPECT_EQ(machine::timer_divisor(), 65536u);
    EXPECT_EQ(machine::dos_get_vector(machine::timer_vector), previous_timer_handler);
    uint64_t calls_before = machine::bios_clock_calls();
    machine::testing::advance_ms(10000);
    // At the full divisor of 65536 the clock runs at about 18.2 Hz, which is 182 calls in ten
    // seconds.
    EXPECT_NEAR(double(machine::bios_clock_calls() - calls_before), 182, 1);
    EXPECT_EQ(machine::speaker_frequency(), 0u);
}

TEST_F(Timer, ACounterThatCannotBeHadEndsTheProgramWithTheTimerUnhooked) {
    // The failure has to leave the machine the same whether or not the tick was hooked. A vector
    // still pointing at the handler after the program has ended would call code that is gone.
    for (bool hooked : {false, true}) {
        SCOPED_TRACE(hooked ? "after install_timer" : "before install_timer");
        if (hooked) install_timer();
        // Once hooked, the vector holds timer_tick, so the handler expected back is the one
        // install_timer saved.
        machine::InterruptHandler clock =
            hooked ? previous_timer_handler : machine::dos_get_vector(machine::timer_vector);
        machine::testing::fail_allocation(1);
        ::testing::internal::CaptureStderr();
        int status = -1;
        try {
            new_counter();
        } catch (const machine::ProgramExit& exit) {
            status = exit.status;
        }
        std::string message = ::testing::internal::GetCapturedStderr();
        EXPECT_EQ(status, 209);
        EXPECT_EQ(message, "\nError allocating a user counter in new_counter()");
        EXPECT_FALSE(timer_installed());
        EXPECT_EQ(machine::dos_get_vector(machine::timer_vector), clock);
        EXPECT_EQ(machine::timer_divisor(), 65536u);
        EXPECT_EQ(counter_list.next, nullptr);
    }
}

TEST_F(Timer, FreeingEmptiesTheList) {
    new_counter();
    new_counter();
    free_counters();
    EXPECT_EQ(counter_list.next, nullptr);
    UserCounter* again = new_counter();
    // The new counter must hang directly on the anchor, not behind one that has been freed.
    EXPECT_EQ(counter_list.next, again);
}

} // namespace
