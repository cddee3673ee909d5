// The mouse queries in screen pixels, the button filters, the press records, and the
// title menu's hot zones.
#include <gtest/gtest.h>

#include <vector>

#include "machine/mouse.h"
#include "machine/testing.h"
#include "platform/mouse.h"

namespace {

// Drives the mouse driver through machine::testing, or by direct driver calls, and checks what the
// platform queries and the hot zone list report. Each test starts on a freshly reset machine. The
// hot zones live in the global hot_zones, so they are cleared after each test and cannot leak into
// the next.
class Mouse : public ::testing::Test {
  protected:
    void SetUp() override { machine::testing::reset_machine(); }
    void TearDown() override { clear_hot_zones(); }
};

TEST_F(Mouse, DriverUnitsAreHalvedToScreenColumns) {
    mouse_call(0x04, 0, 639, 57); // the right edge in mode 0x13
    int16_t x = -1, y = -1;
    mouse_button_down(0, &x, &y);
    EXPECT_EQ(x, 319);
    EXPECT_EQ(y, 57);
    // An odd driver column rounds down: 1 / 2 gives column 0, as 639 / 2 gave 319. Rows pass
    // through unhalved.
    mouse_call(0x04, 0, 1, 199);
    mouse_button_up(1, &x, &y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 199);
}

TEST_F(Mouse, EachQueryLooksAtItsOwnButtonOnly) {
    struct Case {
        int held;   // the driver's button held: 0 left, 1 right
        int button; // the button asked about
        int down;
    };
    // Button 0 asks for the left button and any other number tried here for the right one, so 2
    // answers just as 1 does.
    const Case cases[] = {{0, 0, 1}, {0, 1, 0}, {1, 0, 0}, {1, 1, 1}, {1, 2, 1}, {0, 2, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "held " << c.held << " asked " << c.button);
        machine::testing::press_button(c.held, true);
        int16_t x = 0, y = 0;
        EXPECT_EQ(mouse_button_down(c.button, &x, &y), c.down);
        EXPECT_EQ(mouse_button_up(c.button, &x, &y), 1 - c.down);
        EXPECT_EQ(mouse_button_pressed(c.button, &x, &y), c.down);
        // Let go before the next case, or two buttons would be held at once and the zeros expected
        // below would fail.
        machine::testing::press_button(c.held, false);
    }
}

TEST_F(Mouse, APressAlreadyLetGoReportsZeroButKeepsItsPlace) {
    machine::testing::move_mouse(100, 50);
    machine::testing::press_button(0, true);
    machine::testing::press_button(0, false);
    machine::testing::move_mouse(10, 190);
    int16_t x = 0, y = 0;
    EXPECT_EQ(mouse_button_pressed(0, &x, &y), 0);
    EXPECT_EQ(x, 100);
    EXPECT_EQ(y, 50);

    machine::testing::press_button(0, true);
    EXPECT_EQ(mouse_button_pressed(0, &x, &y), 1);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 190);
    EXPECT_EQ(mouse_button_pressed(1, &x, &y), 0); // the right button was never pressed
}

TEST_F(Mouse, ThePointerIsShownAndHiddenThroughTheDriver) {
    mouse_menu_setup();
    EXPECT_FALSE(machine::mouse_pointer_visible());
    mouse_show();
    EXPECT_TRUE(machine::mouse_pointer_visible());
    mouse_hide();
    EXPECT_FALSE(machine::mouse_pointer_visible());
}

// Walks the ring from the anchor, which is a sentinel and not a zone, and copies the zones out.
// The back links are checked on the way and the two ends afterwards; on an empty ring the loop is
// skipped and the end checks must still hold. The checks are EXPECT because ASSERT cannot be used
// in a function that returns a value.
std::vector<HotZone> zones_in_order() {
    std::vector<HotZone> zones;
    const HotZone* anchor = &hot_zones.anchor;
    for (const HotZone* z = anchor->next; z != anchor; z = z->next) {
        EXPECT_EQ(z->next->prev, z);
        zones.push_back(*z);
    }
    EXPECT_EQ(anchor->prev, hot_zones.last);
    EXPECT_EQ(hot_zones.last->next, anchor);
    return zones;
}

TEST_F(Mouse, TheMenuZonesAreRebuiltInOrderAfterAReset) {
    init_hot_zones();
    add_hot_zone(9, 1, 2, 3, 4, 1, 0);
    define_menu_zones();
    // Defining twice must still leave four zones: the call replaces what is there, zone 9
    // included, and does not append.
    define_menu_zones();
    ASSERT_EQ(zones_in_order().size(), 4u);
    mouse_reset();
    EXPECT_TRUE(zones_in_order().empty());
    EXPECT_EQ(hot_zones.anchor.next, &hot_zones.anchor);
    define_menu_zones();
    struct Zone {
        int16_t id, x1, y1, x2, y2;
    };
    // List order is by id, not left to right: zone 3 lies at the right edge and zone 4 to its
    // left.
    const Zone want[] = {{1, 0, 176, 79, 199},
                         {2, 80, 176, 159, 199},
                         {3, 240, 176, 319, 199},
                         {4, 160, 176, 239, 199}};
    std::vector<HotZone> got = zones_in_order();
    ASSERT_EQ(got.size(), 4u);
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(got[i].id, want[i].id);
        EXPECT_EQ(got[i].x1, want[i].x1);
        EXPECT_EQ(got[i].y1, want[i].y1);
        EXPECT_EQ(got[i].x2, want[i].x2);
        EXPECT_EQ(got[i].y2, want[i].y2);
        EXPECT_EQ(got[i].button, 0);
        EXPECT_EQ(got[i].wait_release, 1);
    }
}

} // namespace
