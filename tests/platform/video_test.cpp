// The screen, the sprite convention over the background, and the retrace wait.
#include <gtest/gtest.h>

#include <vector>

#include "machine/testing.h"
#include "machine/video.h"
#include "platform/video.h"

namespace {

class Video : public ::testing::Test {
  protected:
    void SetUp() override {
        machine::testing::reset_machine();
        set_video_mode(machine::mode_vga_256);
        saved_background = background_buffer;
        background_buffer = field.data();
    }
    void TearDown() override { background_buffer = saved_background; }
    std::vector<uint8_t> field = std::vector<uint8_t>(frame_bytes, 0);
    uint8_t* saved_background = nullptr;
};

TEST_F(Video, TheModeSetPointsTheScreenAtDisplayMemory) {
    EXPECT_EQ(screen, machine::vga_memory());
    EXPECT_EQ(machine::bios_video_mode(), machine::mode_vga_256);
    set_video_mode(machine::mode_text_40);
    EXPECT_EQ(machine::bios_video_mode(), machine::mode_text_40);
    screen_off();
    EXPECT_FALSE(machine::vga_display_on());
    screen_on();
    EXPECT_TRUE(machine::vga_display_on());
}

TEST_F(Video, TheRetraceWaitAlwaysWaitsForTheNextStart) {
    wait_retrace();
    uint64_t first = machine::vga_retrace_count();
    ASSERT_TRUE(machine::vga_in_vertical_retrace());
    wait_retrace(); // called during that retrace
    EXPECT_EQ(machine::vga_retrace_count(), first + 1);
}

TEST_F(Video, ASpriteShowsTheFieldThroughColourZeroAndErasesToTheField) {
    // A mushroom cell of colour 9 at (16, 40), with a speck of 3 in its corner.
    for (int y = 40; y < 48; ++y) {
        for (int x = 16; x < 24; ++x)
            field[size_t(y * screen_width + x)] = 9;
    }
    field[40 * screen_width + 16] = 3;
    for (uint32_t i = 0; i < frame_bytes; ++i)
        screen[i] = 200; // stale pixels everywhere
    const std::vector<uint8_t> background = field;

    // 3 x 2, drawn at (15, 40): one column outside the cell.
    const uint8_t sprite[6] = {0, 5, 6, 7, 0, 8};
    draw_sprite(15, 40, sprite, 3, 2);
    EXPECT_EQ(screen[40 * screen_width + 15], 0); // transparent over an empty field cell
    EXPECT_EQ(screen[40 * screen_width + 16], 5);
    EXPECT_EQ(screen[40 * screen_width + 17], 6);
    EXPECT_EQ(screen[41 * screen_width + 15], 7);
    EXPECT_EQ(screen[41 * screen_width + 16], 9); // the mushroom shows through
    EXPECT_EQ(screen[41 * screen_width + 17], 8);
    EXPECT_EQ(screen[39 * screen_width + 16], 200); // nothing outside the box
    EXPECT_EQ(screen[40 * screen_width + 18], 200);
    EXPECT_EQ(field, background); // the background is never drawn into

    restore_background(15, 40, 3, 2);
    for (int y = 39; y < 43; ++y) {
        for (int x = 14; x < 19; ++x) {
            size_t at = size_t(y * screen_width + x);
            bool inside = y >= 40 && y < 42 && x >= 15 && x < 18;
            EXPECT_EQ(screen[at], inside ? field[at] : 200) << x << "," << y;
        }
    }
}

TEST_F(Video, ASpriteCanTouchTheLastPixelOfTheScreen) {
    const uint8_t sprite[64] = {0};
    field[frame_bytes - 1] = 42;
    draw_sprite(312, 192, sprite);
    EXPECT_EQ(screen[frame_bytes - 1], 42);
}

} // namespace
