// Machine time in the window: it moves only at the game's waits, reaches every deadline
// however late the host is, and does not race through time it stood still.
#include "machine/sdl/machine_clock.h"

#include <gtest/gtest.h>

namespace {

using machine::pit_input_hz;
using machine::sdl::MachineClock;

constexpr uint64_t ms = pit_input_hz / 1000;
constexpr uint64_t started = 5000 * ms; // real time when the machine started

MachineClock started_clock() {
    MachineClock c;
    c.start(started);
    return c;
}

TEST(MachineClock, AWaitEndsAtItsDeadlineHoweverLateTheHost) {
    MachineClock c = started_clock();
    EXPECT_EQ(c.real_at(10 * ms), started + 10 * ms);
    // On time, a little late, much later than a frame: machine time is the deadline, and
    // the next wait is due at once, so the game catches up without losing a tick.
    for (uint64_t late : {uint64_t(0), 3 * ms, 200 * ms}) {
        uint64_t target = c.now() + 2 * ms;
        ASSERT_TRUE(c.wait_ended(target, c.real_at(target) + late, false));
        EXPECT_EQ(c.now(), target) << late;
    }
    EXPECT_EQ(c.real_at(c.now() + ms), started + 6 * ms + ms) << "no lateness was forgiven";
}

TEST(MachineClock, InputEndsAWaitAtItsRealMomentAndAlwaysMovesTime) {
    MachineClock c = started_clock();
    ASSERT_TRUE(c.wait_ended(100 * ms, started + 40 * ms, true));
    EXPECT_EQ(c.now(), 40 * ms);
    // Input already waiting when the wait begins: a cycle later, so that a replay can
    // tell the moment it was let in from the look before.
    ASSERT_TRUE(c.wait_ended(100 * ms, started + 40 * ms, true));
    EXPECT_EQ(c.now(), 40 * ms + 1);
    // Woken after the deadline had passed: the deadline.
    ASSERT_TRUE(c.wait_ended(50 * ms, started + 70 * ms, true));
    EXPECT_EQ(c.now(), 50 * ms);
    EXPECT_FALSE(c.wait_ended(50 * ms, started + 80 * ms, false)) << "nothing to wait for";
    EXPECT_EQ(c.now(), 50 * ms);
}

TEST(MachineClock, TimeStoodStillIsNotCaughtUp) {
    MachineClock c = started_clock();
    c.wait_ended(10 * ms, c.real_at(10 * ms), false);
    c.stood_still(started + 10 * ms, started + 10010 * ms); // ten seconds away
    EXPECT_EQ(c.now(), 10 * ms);
    EXPECT_EQ(c.real_at(12 * ms), started + 10012 * ms);
    // A host stalled far beyond a frame (suspended, stopped) stood still too ...
    c.wait_ended(14 * ms, c.real_at(14 * ms) + MachineClock::stall_cycles + 1, false);
    EXPECT_EQ(c.now(), 14 * ms);
    EXPECT_EQ(c.real_at(14 * ms), started + 10014 * ms + MachineClock::stall_cycles + 1);
    // ... while one late by less is caught up.
    c.wait_ended(16 * ms, c.real_at(16 * ms) + MachineClock::stall_cycles, false);
    EXPECT_EQ(c.real_at(16 * ms), started + 10016 * ms + MachineClock::stall_cycles + 1);
}

} // namespace
