// The whole multiples of the `integer` scaling: the tallest that fit, across them the
// shape nearest a pixel's at 4:3, within a quarter of it; none where not even one fits.
#include "machine/front/picture_scale.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using machine::front::whole_multiples;

TEST(PictureScale, WholeMultiplesAreTheTallestNearestTheShape) {
    struct Case {
        int out_w, out_h, source_w, source_h, x, y;
    } cases[] = {
        {1440, 1080, 320, 200, 4, 5}, // 1.25 tall: nearer 1.2 than 5 x 5
        {1067, 800, 320, 200, 3, 4},  // 1.33 tall
        {1280, 960, 320, 200, 3, 4},  // 4 x 4 is too flat, 5 rows do not fit across 4
        {2560, 1440, 320, 200, 6, 7}, // 7 rows: 6 across (1.17), not 5 (1.4)
        {1920, 1200, 320, 200, 5, 6}, // exactly 1.2
        {960, 600, 320, 200, 3, 3},   // square pixels, within a quarter of the shape
        {1440, 1080, 640, 400, 2, 2}, // the text screens at the same box
        {300, 180, 320, 200, 0, 0},   // smaller than the picture
        {960, 720, 320, 200, 3, 3},   // 4 rows would be 800 tall; 3 across fits beside 3
        {1920, 1080, 320, 200, 4, 5}, // 1280 x 1000: 1.25
        {3840, 2160, 320, 200, 8, 10},
        {400, 1000, 320, 200, 1, 1},  // narrow and tall: as wide as fits
        {320, 240, 320, 200, 1, 1},   // the window's smallest
        {1920, 1080, 640, 400, 2, 2}, // the text screens from their own 640 x 400
        {319, 240, 320, 200, 0, 0},   // one pixel too narrow for one
        {400, 400, 320, 200, 1, 1},   // 1 x 2 fits, but its pixels are 1.67 times too tall
        // Sources of other shapes, where one multiple misses the shape by more than a
        // quarter but less than a half: too tall (1 x 1 of a pixel meant 0.7 as tall as
        // wide), too flat (1 x 1 of one meant 1.4 as tall), and either way (2 x 1 is
        // 0.71 of the shape, 1 x 1 1.43).
        {300, 300, 280, 300, 0, 0},
        {280, 150, 280, 150, 0, 0},
        {600, 300, 280, 300, 0, 0},
    };
    for (const Case& c : cases) {
        auto m = whole_multiples(c.source_w, c.source_h, c.out_w, c.out_h);
        SCOPED_TRACE(std::to_string(c.out_w) + "x" + std::to_string(c.out_h) + " for " +
                     std::to_string(c.source_w) + "x" + std::to_string(c.source_h));
        EXPECT_EQ(m.x, c.x);
        EXPECT_EQ(m.y, c.y);
        EXPECT_LE(m.x * c.source_w, c.out_w);
        EXPECT_LE(m.y * c.source_h, c.out_h);
    }
}

} // namespace
