// The input gate of the window and the page: input enters only at the first look after machine time has
// moved, all at once, stamped with that time; clicks are stretched to a finger's length.
#include "machine/front/input_gate.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using machine::core::InputEvent;
using machine::core::InputKind;
using machine::front::InputGate;

constexpr uint64_t click = InputGate::shortest_click;

std::vector<InputEvent> look(InputGate& g, uint64_t now) {
    std::vector<InputEvent> out;
    g.take(now, out);
    return out;
}

TEST(InputGate, InputWaitsForTheFirstLookAfterTimeMoved) {
    InputGate g;
    (void)look(g, 0); // the first look of the run
    g.queue({0, InputKind::move, 10, 20});
    g.queue({0, InputKind::key, 'a'});
    EXPECT_TRUE(g.waiting());
    EXPECT_TRUE(look(g, 0).empty()) << "a second look at the same time lets nothing in";
    g.time_moved();
    auto in = look(g, 500);
    ASSERT_EQ(in.size(), 2u);
    EXPECT_EQ(in[0].kind, InputKind::move);
    EXPECT_EQ(in[1].a, 'a');
    EXPECT_EQ(in[0].cycles, 500u);
    EXPECT_EQ(in[1].cycles, 500u);
    EXPECT_FALSE(g.waiting());
    g.queue({0, InputKind::key, 'b'});
    EXPECT_TRUE(look(g, 500).empty());
    g.time_moved();
    EXPECT_EQ(look(g, 900).size(), 1u);
}

TEST(InputGate, AQuickClickIsHeldForAFingersLength) {
    InputGate g;
    g.queue({0, InputKind::press, 0});
    g.queue({0, InputKind::release, 0});
    auto in = look(g, 1000);
    ASSERT_EQ(in.size(), 1u);
    EXPECT_EQ(in[0].kind, InputKind::press);
    EXPECT_FALSE(g.waiting()) << "a release not yet due wakes nobody";
    EXPECT_EQ(g.next_due(), 1000 + click);
    g.time_moved();
    EXPECT_TRUE(look(g, 1000 + click - 1).empty());
    g.time_moved();
    in = look(g, 1000 + click);
    ASSERT_EQ(in.size(), 1u);
    EXPECT_EQ(in[0].kind, InputKind::release);
    EXPECT_EQ(in[0].cycles, 1000 + click);
    EXPECT_EQ(g.next_due(), InputGate::never);
    // A click held long enough comes up when it does.
    g.queue({0, InputKind::press, 1});
    g.time_moved();
    (void)look(g, 5000);
    g.queue({0, InputKind::release, 1});
    g.time_moved();
    in = look(g, 5000 + click);
    ASSERT_EQ(in.size(), 1u);
    EXPECT_EQ(in[0].a, 1);
}

TEST(InputGate, AButtonLiftedAtFocusLossComesUpAtOnce) {
    InputGate g;
    g.queue({0, InputKind::press, 0});
    g.queue({0, InputKind::release, 0}); // stretched
    (void)look(g, 100);
    g.lift(0);
    g.time_moved();
    auto in = look(g, 200);
    ASSERT_EQ(in.size(), 1u);
    EXPECT_EQ(in[0].kind, InputKind::release);
    EXPECT_EQ(g.next_due(), InputGate::never) << "not twice";
}

} // namespace
