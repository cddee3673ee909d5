// The screen, the sprite convention over the background, and the retrace wait.
#include <gtest/gtest.h>

#include <string>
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

// A box at (x, y) drawn or restored under the clipping window of columns 0..319 and rows
// top_row..199.
struct ClippedBox {
    const char* name;
    int16_t x, y, w, h, top_row;
};

const ClippedBox clipped_boxes[] = {
    {"inside", 100, 50, 16, 8, 8},
    {"over the left edge", -5, 50, 16, 8, 0},
    {"over the right edge", 311, 50, 16, 8, 0},
    {"just inside the right edge", 304, 50, 16, 8, 0},
    {"over the bottom edge", 40, 195, 8, 8, 0},
    {"across the top row", 40, 4, 8, 8, 8},
    {"above the screen, top row 0", 40, -3, 8, 8, 0},
    {"over the bottom-left corner", -3, 197, 8, 8, 8},
    {"over the top-right corner", 316, 5, 8, 9, 8},
    {"one column, right of the left edge", 0, 60, 1, 8, 8},
    {"one row on the top row", 60, 8, 16, 1, 8},
};

class VideoClipped : public Video {
  protected:
    void SetUp() override {
        Video::SetUp();
        fill();
    }
    void fill() {
        for (uint32_t i = 0; i < frame_bytes; ++i) {
            field[i] = uint8_t(1 + i % 251); // never 0, and differs from its neighbours
            screen[i] = 0;                   // stale pixels everywhere
        }
        for (size_t i = 0; i < sizeof sprite; ++i)
            sprite[i] = i % 3 == 0 ? 0 : uint8_t(252 + i % 4);
    }

    // The screen a pixel-by-pixel drawing of the box gives: inside the window, a
    // nonzero sprite pixel (when there is a sprite) or else the field; outside, untouched.
    std::vector<uint8_t> expected(const ClippedBox& b, bool with_sprite) const {
        std::vector<uint8_t> out(frame_bytes, 0);
        for (int r = 0; r < b.h; ++r) {
            for (int c = 0; c < b.w; ++c) {
                int sx = b.x + c, sy = b.y + r;
                if (sx < 0 || sx >= screen_width || sy < b.top_row || sy >= screen_height) continue;
                size_t at = size_t(sy * screen_width + sx);
                uint8_t pixel = with_sprite ? sprite[r * b.w + c] : 0;
                out[at] = pixel != 0 ? pixel : field[at];
            }
        }
        return out;
    }

    std::vector<uint8_t> shown() const { return {screen, screen + frame_bytes}; }

    // The first pixel where the screen is not as wanted, as "x,y", or "" when none is.
    static std::string first_difference(const std::vector<uint8_t>& got,
                                        const std::vector<uint8_t>& want) {
        for (size_t i = 0; i < want.size(); ++i) {
            if (got[i] != want[i])
                return std::to_string(i % screen_width) + "," + std::to_string(i / screen_width);
        }
        return "";
    }

    uint8_t sprite[16 * 9];
};

TEST_F(VideoClipped, ASpriteIsDrawnOnlyWhereItsBoxMeetsTheWindow) {
    for (const ClippedBox& b : clipped_boxes) {
        fill();
        const std::vector<uint8_t> background = field;
        draw_sprite_clipped(b.x, b.y, sprite, b.w, b.h, b.top_row);
        EXPECT_EQ(first_difference(shown(), expected(b, true)), "") << b.name;
        EXPECT_TRUE(field == background) << b.name;
    }
}

TEST_F(VideoClipped, ARestoreCopiesOnlyWhereItsBoxMeetsTheWindow) {
    for (const ClippedBox& b : clipped_boxes) {
        fill();
        restore_background_clipped(b.x, b.y, b.w, b.h, b.top_row);
        EXPECT_EQ(first_difference(shown(), expected(b, false)), "") << b.name;
    }
}

TEST_F(VideoClipped, ASpriteOverAnEdgeShowsTheRightPartOfItsImage) {
    // A 16 x 8 image whose pixel (c, r) is 100 + c + 16 * r, drawn 5 columns over the left
    // edge and 3 rows above top row 8.
    uint8_t image[16 * 8];
    for (int i = 0; i < 16 * 8; ++i)
        image[i] = uint8_t(100 + i);
    draw_sprite_clipped(-5, 5, image, 16, 8, 8);
    EXPECT_EQ(screen[8 * screen_width + 0], 100 + 5 + 16 * 3);
    EXPECT_EQ(screen[8 * screen_width + 10], 100 + 15 + 16 * 3);
    EXPECT_EQ(screen[12 * screen_width + 0], 100 + 5 + 16 * 7);
    EXPECT_EQ(screen[8 * screen_width + 11], 0); // just right of the box
    EXPECT_EQ(screen[7 * screen_width + 0], 0);  // the row above top row 8
    EXPECT_EQ(screen[13 * screen_width + 0], 0); // just below the box
}

TEST_F(VideoClipped, EveryColourButZeroIsOpaque) {
    // A 512 x 2 sprite at (0, 100), its right part clipped off. The top row shows every
    // colour in turn; the bottom row puts a transparent pixel between the colours 96..255.
    std::vector<uint8_t> sprite_rows(2 * 512);
    for (int i = 0; i < 512; ++i) {
        sprite_rows[size_t(i)] = uint8_t(i);
        sprite_rows[size_t(512 + i)] = i % 2 == 0 ? 0 : uint8_t(255 - i / 2);
    }
    for (int i = 0; i < 2 * screen_width; ++i)
        field[size_t(100 * screen_width + i)] = uint8_t(255 - i);
    draw_sprite_clipped(0, 100, sprite_rows.data(), 512, 2, 8);
    for (int r = 0; r < 2; ++r) {
        for (int i = 0; i < screen_width; ++i) {
            size_t at = size_t((100 + r) * screen_width + i);
            uint8_t pixel = sprite_rows[size_t(r * 512 + i)];
            ASSERT_EQ(screen[at], pixel != 0 ? pixel : field[at]) << i << "," << 100 + r;
        }
    }
}

TEST_F(VideoClipped, ABoxWhollyOutsideTheWindowTouchesNothing) {
    const ClippedBox outside[] = {
        {"left of the screen", -16, 50, 16, 8, 0},
        {"right of the screen", 320, 50, 16, 8, 0},
        {"below the screen", 40, 200, 8, 8, 0},
        {"above the screen", 40, -8, 8, 8, 0},
        {"above top row 8", 40, 0, 8, 8, 8},
        {"far off, beyond the buffer", -3000, 3000, 16, 8, 0},
        {"far left, on rows of the screen", -3000, 50, 16, 8, 0},
        {"far right, on rows of the screen", 3000, 50, 16, 8, 0},
        {"no width", 40, 50, 0, 8, 0},
    };
    const std::vector<uint8_t> untouched = shown();
    for (const ClippedBox& b : outside) {
        draw_sprite_clipped(b.x, b.y, sprite, b.w, b.h, b.top_row);
        restore_background_clipped(b.x, b.y, b.w, b.h, b.top_row);
        EXPECT_EQ(first_difference(shown(), untouched), "") << b.name;
    }
}

} // namespace
