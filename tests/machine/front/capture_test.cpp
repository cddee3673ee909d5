// The one owner of the mouse: capture for play, release on focus loss, the click that
// takes the mouse back, and what reaches the game meanwhile.
#include "machine/front/capture.h"

#include <gtest/gtest.h>

namespace {

using machine::front::MouseCapture;

constexpr int left = 0, right = 1;

MouseCapture focused_menu() {
    MouseCapture c;
    c.set_focus(true);
    return c;
}

TEST(MouseCapture, PlayCapturesAtOnceAndTheMenuFollowsThePointer) {
    MouseCapture c = focused_menu();
    EXPECT_FALSE(c.captured());
    EXPECT_TRUE(c.absolute_motion_counts());
    EXPECT_FALSE(c.relative_motion_counts());
    c.set_play(true);
    EXPECT_TRUE(c.captured());
    EXPECT_TRUE(c.relative_motion_counts());
    EXPECT_FALSE(c.absolute_motion_counts());
    EXPECT_TRUE(c.button(left, true)); // play's first click is the game's
    EXPECT_TRUE(c.button(left, false));
    c.set_play(false);
    EXPECT_FALSE(c.captured());
    EXPECT_TRUE(c.absolute_motion_counts());
}

TEST(MouseCapture, FocusLossReleasesAndLiftsHeldButtons) {
    MouseCapture c = focused_menu();
    c.set_play(true);
    ASSERT_TRUE(c.button(right, true)); // held for a pause
    EXPECT_EQ(c.set_focus(false), 2u);  // the game must see it come up
    EXPECT_FALSE(c.captured());
    EXPECT_FALSE(c.relative_motion_counts());
    EXPECT_FALSE(c.keys_count());
    EXPECT_FALSE(c.button(right, false)); // its real release comes later: already lifted
    EXPECT_FALSE(c.button(left, true));   // nothing reaches the game while unfocused
}

TEST(MouseCapture, TheClickThatRecapturesIsNotTheGames) {
    MouseCapture c = focused_menu();
    c.set_play(true);
    c.set_focus(false);
    EXPECT_EQ(c.set_focus(true), 0u);
    EXPECT_FALSE(c.captured()); // focus alone does not grab the mouse
    EXPECT_FALSE(c.relative_motion_counts());
    EXPECT_FALSE(c.absolute_motion_counts()); // no pointer to follow in play either
    EXPECT_FALSE(c.button(left, true));
    EXPECT_TRUE(c.captured());
    EXPECT_FALSE(c.button(left, false)); // nor its release
    EXPECT_TRUE(c.button(left, true));   // the next click fires
    EXPECT_TRUE(c.button(left, false));
}

TEST(MouseCapture, EnteringPlayWithoutFocusWaitsForAClick) {
    MouseCapture c;
    c.set_play(true);
    EXPECT_FALSE(c.captured());
    c.set_focus(true);
    EXPECT_FALSE(c.captured());
    EXPECT_FALSE(c.button(right, true));
    EXPECT_TRUE(c.captured());
}

TEST(MouseCapture, AReleaseWithoutItsPressIsDropped) {
    MouseCapture c;
    EXPECT_FALSE(c.button(left, true)); // pressed before the window had focus
    c.set_focus(true);
    EXPECT_FALSE(c.button(left, false));
    EXPECT_TRUE(c.button(left, true));
    EXPECT_TRUE(c.button(left, false));
}

} // namespace

namespace {

TEST(MouseCapture, APauseLetsGoAndItsResumingClickReachesTheGame) {
    MouseCapture c = focused_menu();
    c.set_play(true);
    c.set_paused(true);
    EXPECT_FALSE(c.captured());
    EXPECT_TRUE(c.button(right, true)); // the click that resumes the game is the game's
    EXPECT_TRUE(c.button(right, false));
    c.set_paused(false);
    EXPECT_TRUE(c.captured());
}

TEST(MouseCapture, AFocusLostDuringAPauseWaitsForAClickAfterwards) {
    MouseCapture c = focused_menu();
    c.set_play(true);
    c.set_paused(true);
    c.set_focus(false);
    c.set_focus(true);
    c.set_paused(false);
    EXPECT_FALSE(c.captured());
    EXPECT_FALSE(c.button(left, true)); // this click takes the mouse back
    EXPECT_TRUE(c.captured());
}

} // namespace

namespace {

// The driver's placing of its pointer, for the system pointer to follow.
TEST(MouseCapture, TheMenusPlacedPointerIsFollowedOnceItIsShown) {
    MouseCapture c = focused_menu();
    int x = -1, y = -1;
    c.pointer_placed(160, 100);                      // the menu's reset
    EXPECT_FALSE(c.take_pointer_place(false, x, y)); // not yet shown: wait
    ASSERT_TRUE(c.take_pointer_place(true, x, y));
    EXPECT_EQ(x, 160);
    EXPECT_EQ(y, 100);
    EXPECT_FALSE(c.take_pointer_place(true, x, y)); // once
}

TEST(MouseCapture, APlacedPointerIsNotFollowedWhereTheDriverFollowsTheHand) {
    struct Case {
        const char* name;
        void (*after_placing)(MouseCapture&);
    } cases[] = {
        {"the hand moved since", [](MouseCapture& c) { c.pointer_moved(); }},
        {"a game came between",
         [](MouseCapture& c) {
             c.set_play(true);
             c.set_play(false);
         }},
        {"the focus went", [](MouseCapture& c) { c.set_focus(false); }},
        {"the focus went and came back",
         [](MouseCapture& c) {
             c.set_focus(false);
             c.set_focus(true);
         }},
    };
    for (const auto& k : cases) {
        MouseCapture c = focused_menu();
        c.pointer_placed(160, 100);
        k.after_placing(c);
        int x, y;
        EXPECT_FALSE(c.take_pointer_place(true, x, y)) << k.name;
    }
    MouseCapture c = focused_menu(); // play's own placing is never followed
    c.set_play(true);
    c.pointer_placed(158, 192);
    c.set_paused(true);
    int x, y;
    EXPECT_FALSE(c.take_pointer_place(true, x, y));
}

TEST(MouseCapture, ACaptureTakenBackBySystemLiftsButtonsAndWaitsForAClick) {
    MouseCapture c = focused_menu();
    c.set_play(true);
    ASSERT_TRUE(c.button(left, true)); // firing when the browser let go of the pointer
    EXPECT_EQ(c.capture_lost(), 1u);   // the game must see the button come up
    EXPECT_FALSE(c.captured());
    EXPECT_TRUE(c.focused());
    EXPECT_TRUE(c.keys_count());         // the keys still reach the game (its Esc)
    EXPECT_FALSE(c.button(left, false)); // the real release: already lifted
    EXPECT_EQ(c.capture_lost(), 0u);     // nothing more to give back
    EXPECT_FALSE(c.button(left, true));  // this click takes the mouse back
    EXPECT_TRUE(c.captured());
    EXPECT_FALSE(c.button(left, false));
}

// The machine stands still in play while the window waits for the mouse to come back.
TEST(MouseCapture, BackFromAwayPlayWaitsForAClickOrAKey) {
    MouseCapture c = focused_menu();
    EXPECT_FALSE(c.waiting_for_click()); // the menu runs with the focus
    c.set_play(true);
    EXPECT_FALSE(c.waiting_for_click());
    c.set_focus(false);
    c.set_focus(true);
    EXPECT_TRUE(c.waiting_for_click());
    c.key_pressed();
    EXPECT_TRUE(c.captured());
    EXPECT_FALSE(c.waiting_for_click());
    c.set_focus(false);
    c.set_focus(true);
    c.set_paused(true); // the game's own pause waits for the game's click
    EXPECT_FALSE(c.waiting_for_click());
    c.key_pressed();
    EXPECT_FALSE(c.captured());
}

} // namespace
