// The picture's scalings by name, and the whole multiples of the `integer` one: the
// largest that fit, each pixel as near 1.2 times as tall as wide as whole numbers allow.
#include "machine/front/picture_scale.h"

#include <gtest/gtest.h>

namespace {

using machine::front::PictureScale;
using machine::front::whole_multiples;

TEST(PictureScale, NamesGoBothWaysAndOthersAreRefused) {
    for (PictureScale s : {PictureScale::sharp, PictureScale::integer, PictureScale::crt}) {
        PictureScale read = PictureScale::crt == s ? PictureScale::sharp : PictureScale::crt;
        EXPECT_TRUE(machine::front::picture_scale_named(picture_scale_name(s), read));
        EXPECT_EQ(read, s);
    }
    PictureScale kept = PictureScale::integer;
    for (const char* bad : {"", "Sharp", "integer ", "smooth"}) {
        EXPECT_FALSE(machine::front::picture_scale_named(bad, kept)) << bad;
        EXPECT_EQ(kept, PictureScale::integer) << bad;
    }
}

TEST(PictureScale, WholeMultiplesAreTheLargestNearestTheShape) {
    struct Case {
        int out_w, out_h, frame_w, frame_h, x, y;
    } cases[] = {
        {1440, 1080, 320, 200, 4, 5}, // 1.25: the nearest to 1.2 that fits
        {1067, 800, 320, 200, 3, 4},  // 1.33, within the 15 %
        {1280, 960, 320, 200, 3, 4},  // 4 x 5 would not fit, 4 x 4 is too flat
        {2560, 1440, 320, 200, 6, 7}, // 8 x 7 is too flat: fewer across
        {960, 600, 320, 200, 3, 3},   // no small pair comes near: square pixels
        {1440, 1080, 640, 400, 2, 2}, // the text screens at the same box, likewise
        {300, 180, 320, 200, 1, 1},   // smaller than the frame: one pixel each
        {1920, 1200, 320, 200, 5, 6}, // exactly 1.2
    };
    for (const Case& c : cases) {
        auto m = whole_multiples(c.out_w, c.out_h, c.frame_w, c.frame_h);
        SCOPED_TRACE(std::to_string(c.out_w) + "x" + std::to_string(c.out_h) + " for " +
                     std::to_string(c.frame_w) + "x" + std::to_string(c.frame_h));
        EXPECT_LE(m.x * c.frame_w, std::max(c.out_w, c.frame_w));
        EXPECT_LE(m.y * c.frame_h, std::max(c.out_h, c.frame_h));
        EXPECT_EQ(m.x, c.x);
        EXPECT_EQ(m.y, c.y);
    }
}

} // namespace
