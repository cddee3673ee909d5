// The notes drawn over the window's picture: the font's pixels as whole squares, a dark
// backing, a size for the picture, a message too long for it cut in the middle, and the
// place at the picture's top edge.
#include "machine/sdl/note_image.h"

#include <gtest/gtest.h>

#include <string>

#include "machine/core/fonts.h"

namespace {

using machine::sdl::draw_note;
using machine::sdl::fit_note;
using machine::sdl::note_backing;
using machine::sdl::note_ink;
using machine::sdl::note_place;
using machine::sdl::note_scale;
using machine::sdl::NoteImage;
using machine::sdl::Rect;

TEST(NoteImage, TheGlyphsAreTheFontsPixelsScaledWholeOnADarkBacking) {
    for (int scale : {1, 3}) {
        NoteImage n = draw_note("Hi", scale, 2000);
        // Two glyphs of 8 x 16 and the padding (4 across, 2 down, on each side).
        ASSERT_EQ(n.width, (2 * 8 + 8) * scale);
        ASSERT_EQ(n.height, (16 + 4) * scale);
        for (int y = 0; y < n.height; ++y) {
            for (int x = 0; x < n.width; ++x) {
                int gx = x / scale - 4, gy = y / scale - 2;
                bool ink = gx >= 0 && gx < 16 && gy >= 0 && gy < 16 &&
                           (machine::core::font_8x16[uint8_t("Hi"[gx / 8])][gy] & (0x80 >> gx % 8));
                ASSERT_EQ(n.argb[size_t(y) * n.width + x], ink ? note_ink : note_backing)
                    << "scale " << scale << " at " << x << "," << y;
            }
        }
    }
    EXPECT_GT(note_backing >> 24, 0x80u) << "the backing hides most of what is under it";
    EXPECT_LT(note_backing & 0xFFFFFF, 0x202020u) << "and is dark";
}

TEST(NoteImage, TheScaleGrowsWithThePicture) {
    const struct {
        int picture_h, scale;
    } cases[] = {{200, 1}, {720, 1}, {999, 1}, {1000, 2}, {1080, 2}, {1440, 2}, {2160, 4}};
    for (const auto& c : cases)
        EXPECT_EQ(note_scale(c.picture_h), c.scale) << c.picture_h;
}

TEST(NoteImage, AMessageTooLongIsCutInTheMiddleToFitThePicture) {
    EXPECT_EQ(fit_note("Sound off", 20), "Sound off");
    EXPECT_EQ(fit_note("Screenshot saved: ~/shots/snarlwyrm-0001.png", 21),
              "Screensho...-0001.png");
    EXPECT_EQ(fit_note("Screenshot saved: ~/shots/snarlwyrm-0001.png", 21).size(), 21u);
    const std::string text =
        "Screenshot saved: /home/player/.local/share/snarlwyrm/snarlwyrm-0001.png";
    NoteImage n = draw_note(text, 1, 320);
    EXPECT_LE(n.width, 320);
    EXPECT_GT(n.width, 320 - 8) << "as much of it as fits";
    EXPECT_TRUE(draw_note(text, 1, 15).argb.empty()) << "no room for even one letter";
}

TEST(NoteImage, TextOutsideAsciiIsDrawnFromTheCodePage) {
    // "é" is 0x82 in code page 437; a character it lacks becomes "?".
    EXPECT_EQ(machine::sdl::note_bytes("caf\xc3\xa9"), "caf\x82");
    EXPECT_EQ(machine::sdl::note_bytes("\xe2\x82\xac"), "?");
}

TEST(NoteImage, ItGoesAtTheTopEdgeOfThePictureInTheMiddle) {
    NoteImage n = draw_note("Press a key", 2, 1440);
    Rect at = note_place({240, 0, 1440, 1080}, n, 2);
    EXPECT_EQ(at.y, 2);
    EXPECT_EQ(at.x + at.w / 2, 240 + 720) << "centred over the picture, not the bars";
    EXPECT_EQ(at.w, n.width);
}

TEST(NoteImage, ItsBackingIsBlendedOverThePicture) {
    EXPECT_EQ(machine::sdl::over_rgb(0xFF123456, 0xABCDEF), 0x123456u);
    EXPECT_EQ(machine::sdl::over_rgb(0x00123456, 0xABCDEF), 0xABCDEFu);
    uint32_t half = machine::sdl::over_rgb(0x80000000, 0xFFFFFF);
    EXPECT_NEAR(int(half & 0xFF), 127, 1);
    EXPECT_EQ(half >> 16, half & 0xFF) << "each channel alike";
}

} // namespace
