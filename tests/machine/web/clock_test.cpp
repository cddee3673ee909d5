// Machine time in the page: it moves only at waits, ends them at their targets, catches up
// when the page is late (but lets a long stall go), and stands still while the player is
// away.
#include "machine/web/clock.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using machine::web::MachineClock;

constexpr uint64_t ms_cycles(double ms) {
    return uint64_t(ms * MachineClock::cycles_per_ms);
}

// Waits until the wait is over, the page sleeping as asked, each sleep `overshoot_ms`
// longer (a browser's timers are late) and at least `least_ms` (its shortest timeout).
double wait_out(MachineClock& c, uint64_t target, double real, double overshoot_ms = 0,
                double least_ms = 0) {
    double sleep_ms;
    for (int sleeps = 0; !c.wait(target, real, false, sleep_ms); ++sleeps) {
        EXPECT_GE(sleep_ms, 0);
        if (sleeps > 1000) {
            ADD_FAILURE() << "a wait that never ends";
            break;
        }
        real += std::max(std::ceil(sleep_ms), least_ms) + overshoot_ms;
    }
    return real;
}

TEST(MachineClock, AWaitEndsAtItsTargetAndNeverBefore) {
    MachineClock c(1000);
    double sleep_ms;
    EXPECT_FALSE(c.wait(ms_cycles(10), 1004, false, sleep_ms));
    EXPECT_NEAR(sleep_ms, 6, 0.01);
    EXPECT_EQ(c.machine(), 0u); // sleeping moves nothing
    EXPECT_TRUE(c.wait(ms_cycles(10), 1013, false, sleep_ms));
    EXPECT_EQ(c.machine(), ms_cycles(10)); // late: still the target
    // Computing takes no machine time; the next wait is due at once and catches up.
    EXPECT_TRUE(c.wait(ms_cycles(12), 1013.5, false, sleep_ms));
    EXPECT_EQ(c.machine(), ms_cycles(12));
}

TEST(MachineClock, InputEndsAWaitAtTheMomentItCame) {
    MachineClock c(0);
    double sleep_ms;
    ASSERT_FALSE(c.wait(ms_cycles(100), 10, false, sleep_ms));
    EXPECT_TRUE(c.wait(ms_cycles(100), 40, true, sleep_ms));
    EXPECT_EQ(c.machine(), ms_cycles(40));
    // A wait for the past is over at once and moves nothing, with or without input.
    EXPECT_TRUE(c.wait(ms_cycles(20), 41, true, sleep_ms));
    EXPECT_EQ(c.machine(), ms_cycles(40));
    EXPECT_TRUE(c.wait(ms_cycles(20), 42, false, sleep_ms));
    EXPECT_EQ(c.machine(), ms_cycles(40));
}

TEST(MachineClock, TicksKeepTheirRateThroughCoarseLateTimers) {
    // A game waiting for every tick (2386 cycles, 2 ms), on a page whose timers never
    // fire sooner than 4 ms and always half a millisecond late: after a minute the
    // machine has made every tick of the minute, within one sleep of real time.
    MachineClock c(0);
    double real = 0;
    uint64_t ticks = 0;
    while (real < 60000) {
        real = wait_out(c, (ticks + 1) * 2386, real, 0.5, 4);
        ++ticks;
    }
    double expected = real * MachineClock::cycles_per_ms / 2386;
    EXPECT_NEAR(double(ticks), expected, 3);
    EXPECT_LE(real - double(c.machine()) / MachineClock::cycles_per_ms, 4.5);
}

TEST(MachineClock, AStallIsCaughtUpOnlyAsFarAsTheLagAllowed) {
    const double lag_ms = double(MachineClock::largest_lag) / MachineClock::cycles_per_ms;
    const double idle_lag_ms = double(MachineClock::largest_idle_lag) / MachineClock::cycles_per_ms;
    struct Case {
        uint64_t lag;
        double stall_ms, caught_up_ms;
    } cases[] = {
        {MachineClock::largest_lag, 2000, lag_ms},           // a busy browser, in play
        {MachineClock::largest_idle_lag, 250, 250},          // an idle sleep: caught up whole
        {MachineClock::largest_idle_lag, 5000, idle_lag_ms}, // but not without end
    };
    for (const Case& k : cases) {
        MachineClock c(0);
        double real = wait_out(c, ms_cycles(10), 0);
        real += k.stall_ms;
        double sleep_ms;
        ASSERT_TRUE(c.wait(ms_cycles(12), real, false, sleep_ms, k.lag));
        // Waits for the following ticks, each ending at its target, catch up to the lag
        // allowed and then sleep again.
        uint64_t t = ms_cycles(12);
        int without_sleep = 0;
        while (c.wait(t + 2386, real, false, sleep_ms, k.lag)) {
            t += 2386;
            EXPECT_EQ(c.machine(), t);
            ++without_sleep;
        }
        double caught_up_ms = double(without_sleep) * 2386 / MachineClock::cycles_per_ms;
        EXPECT_NEAR(caught_up_ms, k.caught_up_ms, 2.5) << "stall of " << k.stall_ms << " ms";
        EXPECT_GT(sleep_ms, 0);
    }
}

TEST(MachineClock, NothingMovesWhileAwayAndNothingIsCaughtUpAfter) {
    MachineClock c(0);
    double real = wait_out(c, ms_cycles(100), 0);
    c.set_away(true, real + 1);
    uint64_t running = c.running(real + 1);
    double sleep_ms;
    EXPECT_FALSE(c.wait(ms_cycles(102), real + 5000, false, sleep_ms));
    EXPECT_LT(sleep_ms, 0);                                            // until the player is back
    EXPECT_FALSE(c.wait(ms_cycles(102), real + 5000, true, sleep_ms)); // input neither
    EXPECT_EQ(c.running(real + 5000), running);
    EXPECT_EQ(c.machine(), ms_cycles(100));
    c.set_away(true, real + 6000); // already away: the time away still counts from the start
    c.set_away(false, real + 10001);
    EXPECT_EQ(c.running(real + 10001), running);
    // The next tick is two milliseconds of machine time away, however long it was.
    EXPECT_FALSE(c.wait(ms_cycles(102), real + 10001, false, sleep_ms));
    EXPECT_NEAR(sleep_ms, 1, 0.01);
}

TEST(MachineClock, ALatePageStillGivesTheBrowserATurn) {
    MachineClock c(0);
    EXPECT_FALSE(c.turn_due(MachineClock::longest_turn_ms - 1));
    EXPECT_TRUE(c.turn_due(MachineClock::longest_turn_ms));
    c.turned(60);
    EXPECT_FALSE(c.turn_due(60 + MachineClock::longest_turn_ms - 1));
}

} // namespace
