// The bookkeeping of the time from an input event to the frame that shows it.
#include "machine/sdl/input_latency.h"

#include <gtest/gtest.h>

namespace {

using machine::sdl::InputLatency;

// One frame of a game: it wakes from its wait, asks for input, draws, asks again
// (its key and pause checks), and goes back to sleep, where its frame is shown.
void frame(InputLatency& l, uint64_t shown_at) {
    l.asked();
    l.asked();
    l.shown(shown_at);
    l.slept();
}

TEST(InputLatency, AnEventIsShownByTheFrameThatReadItAfterASleep) {
    InputLatency l;
    l.slept();
    l.arrived(1000);
    frame(l, 1600);
    EXPECT_EQ(l.count(), 1u);
    EXPECT_EQ(l.at_most().total, 600u);
    EXPECT_EQ(l.at_most().max, 600u);
    EXPECT_DOUBLE_EQ(l.mean_at_most(), 600.0);
}

TEST(InputLatency, AQuestionLaterInTheFrameDoesNotReadWhatCameDuringIt) {
    InputLatency l;
    l.slept();
    l.asked(); // the top of the frame
    l.arrived(2000);
    l.asked(); // its key check, after the drawing
    l.shown(2100);
    EXPECT_EQ(l.count(), 0u) << "the frame shown was drawn before the event came";
    l.slept();
    frame(l, 2500); // the next frame reads it and shows it
    EXPECT_EQ(l.count(), 1u);
    EXPECT_EQ(l.at_most().max, 500u);
}

TEST(InputLatency, AnEventNotYetReadWaitsForAFrameThatReadsIt) {
    InputLatency l;
    l.slept();
    l.arrived(100);
    l.shown(150); // a present during the sleep: the game has not looked yet
    EXPECT_EQ(l.count(), 0u);
    frame(l, 900);
    EXPECT_EQ(l.count(), 1u);
    EXPECT_EQ(l.at_most().total, 800u);
    l.shown(2000); // nothing more to show
    EXPECT_EQ(l.count(), 1u);
    EXPECT_EQ(l.at_most().total, 800u);
}

TEST(InputLatency, EventsShownTogetherKeepTheirOwnWaitsAndTheWorst) {
    InputLatency l;
    l.slept();
    l.arrived(100);
    l.arrived(200);
    l.arrived(400);
    frame(l, 1000);
    EXPECT_EQ(l.count(), 3u);
    EXPECT_EQ(l.at_most().total, 900u + 800u + 600u);
    EXPECT_EQ(l.at_most().max, 900u);
    l.arrived(1500);
    frame(l, 1550);
    EXPECT_EQ(l.count(), 4u);
    EXPECT_EQ(l.at_most().max, 900u) << "the worst so far stays";
    l.restart_max();
    l.arrived(2000);
    frame(l, 2070);
    EXPECT_EQ(l.at_most().max, 70u) << "a new span keeps its own worst";
    EXPECT_EQ(l.at_most().total, 2300u + 50u + 70u);
}

TEST(InputLatency, BoundsFromTheLookBeforeAndFromTheMomentHandled) {
    InputLatency l;
    l.slept();
    l.arrived(1000, 1300); // came after the look at 1000, taken in at 1300
    l.arrived(1250, 1300);
    frame(l, 2000);
    EXPECT_EQ(l.at_most().total, 1000u + 750u);
    EXPECT_EQ(l.at_least().total, 700u + 700u);
    EXPECT_EQ(l.at_most().max, 1000u);
    EXPECT_EQ(l.at_least().max, 700u);
    EXPECT_DOUBLE_EQ(l.mean_at_most(), 875.0);
    EXPECT_DOUBLE_EQ(l.mean_at_least(), 700.0);
}

} // namespace
