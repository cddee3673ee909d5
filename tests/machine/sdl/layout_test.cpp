// The picture's place in the window: 4:3 letterboxing, the sharp-bilinear pre-scale and
// the way back from a window position to a screen pixel.
#include "machine/sdl/layout.h"

#include <gtest/gtest.h>

namespace {

using machine::sdl::letterbox;
using machine::sdl::prescale_for;
using machine::sdl::Rect;
using machine::sdl::screen_point;

struct BoxCase {
    int out_w, out_h;
    Rect expected;
};

TEST(Layout, LetterboxIsTheLargestCentred4By3) {
    const BoxCase cases[] = {
        {960, 720, {0, 0, 960, 720}},       // the default window: three times, exactly
        {1920, 1080, {240, 0, 1440, 1080}}, // wide: bars left and right
        {800, 1000, {0, 200, 800, 600}},    // tall: bars above and below
        {1001, 750, {0, 0, 1000, 750}},     // an odd pixel goes to one bar
        {3840, 2160, {0 + 480, 0, 2880, 2160}},
    };
    for (const auto& c : cases) {
        Rect r = letterbox(c.out_w, c.out_h);
        EXPECT_EQ(r.x, c.expected.x) << c.out_w << "x" << c.out_h;
        EXPECT_EQ(r.y, c.expected.y) << c.out_w << "x" << c.out_h;
        EXPECT_EQ(r.w, c.expected.w) << c.out_w << "x" << c.out_h;
        EXPECT_EQ(r.h, c.expected.h) << c.out_w << "x" << c.out_h;
    }
    EXPECT_EQ(letterbox(0, 0).w, 0); // a minimised window draws nothing
}

TEST(Layout, PrescaleIsTheWholeFactorBelowTheOutput) {
    struct Case {
        int source_w, source_h;
        Rect dest;
        int x, y;
    } cases[] = {
        {320, 200, {0, 0, 960, 720}, 3, 3},   // rows 3.6 tall: 3 whole, then smoothed
        {320, 200, {0, 0, 1440, 1080}, 4, 5}, // 4.5 and 5.4
        {640, 400, {0, 0, 960, 720}, 1, 1},   // the text screen at 1.5 and 1.8
        {320, 200, {0, 0, 200, 150}, 1, 1},   // smaller than the picture: no pre-scale
        {640, 400, {0, 0, 2880, 2160}, 4, 5}, // a high-DPI output in real pixels
    };
    for (const auto& c : cases) {
        auto p = prescale_for(c.source_w, c.source_h, c.dest);
        EXPECT_EQ(p.x, c.x) << c.source_w << " into " << c.dest.w;
        EXPECT_EQ(p.y, c.y) << c.source_h << " into " << c.dest.h;
    }
}

TEST(Layout, WindowPositionsMapToScreenPixelsAndClampInTheBars) {
    Rect dest = letterbox(1920, 1080); // 240..1679 across, 4.5 output pixels a column
    struct Case {
        int x, y, sx, sy;
    } cases[] = {
        {240, 0, 0, 0},       {1679, 1079, 319, 199}, {244, 6, 0, 1},      {245, 6, 1, 1},
        {960, 540, 160, 100}, {100, 500, 0, 92},      {1900, -20, 319, 0},
    };
    for (const auto& c : cases) {
        auto p = screen_point(dest, c.x, c.y);
        EXPECT_EQ(p.x, c.sx) << c.x << "," << c.y;
        EXPECT_EQ(p.y, c.sy) << c.x << "," << c.y;
    }
}

} // namespace

namespace {

using machine::sdl::screen_point_in;
using machine::sdl::ScreenPoint;
using machine::sdl::window_point_of;
using machine::sdl::WindowScale;

TEST(Layout, TheDriversPlaceGoesToTheMiddleOfItsPixelInTheWindow) {
    int x = 0, y = 0;
    ASSERT_TRUE(window_point_of({960, 720, 960, 720}, {160, 100}, x, y));
    EXPECT_EQ(x, 481); // 3 points a column, 3.6 a row
    EXPECT_EQ(y, 361);
    ASSERT_TRUE(window_point_of({1920, 1080, 1920, 1080}, {0, 0}, x, y));
    EXPECT_EQ(x, 242); // the bar is 240 wide
    EXPECT_EQ(y, 2);
    ASSERT_TRUE(window_point_of({960, 720, 1920, 1440}, {160, 100}, x, y)); // high DPI
    EXPECT_EQ(x, 481);
    EXPECT_EQ(y, 361);
    EXPECT_FALSE(window_point_of({0, 0, 0, 0}, {160, 100}, x, y)); // minimised
}

TEST(Layout, APointIsOverThePictureWhenItsMiddleIs) {
    struct Case {
        WindowScale scale;
        int x, y;
        bool over;
        int sx, sy;
    } cases[] = {
        {{1920, 1080, 1920, 1080}, 239, 540, false, 0, 100}, // the left bar's last point
        {{1920, 1080, 1920, 1080}, 240, 540, true, 0, 100},
        {{1920, 1080, 1920, 1080}, 1679, 0, true, 319, 0},
        {{1920, 1080, 1920, 1080}, 1680, 0, false, 319, 0},
        {{800, 1000, 800, 1000}, 400, 199, false, 160, 0}, // the bar above
        {{800, 1000, 800, 1000}, 400, 200, true, 160, 0},
        {{960, 720, 1920, 1440}, 0, 719, true, 0, 199}, // high DPI: points, not pixels
    };
    for (const auto& c : cases) {
        bool over = !c.over;
        ScreenPoint p = screen_point_in(c.scale, c.x, c.y, over);
        EXPECT_EQ(over, c.over) << c.x << "," << c.y;
        EXPECT_EQ(p.x, c.sx) << c.x << "," << c.y;
        EXPECT_EQ(p.y, c.sy) << c.x << "," << c.y;
    }
}

TEST(Layout, EveryScreenPixelsWindowPointMapsBackToIt) {
    const WindowScale scales[] = {
        {960, 720, 960, 720},   {320, 240, 320, 240},     {1280, 1024, 1280, 1024},
        {1001, 750, 1001, 750}, {960, 720, 1920, 1440}, // two pixels a point
        {357, 240, 714, 480},                           // and bars of odd widths
        {320, 240, 480, 360},                           // one and a half
        {333, 250, 500, 375},   {1920, 1080, 2880, 1620},
    };
    for (const auto& s : scales) {
        int wrong = 0;
        for (int sy = 0; sy < 200; ++sy) {
            for (int sx = 0; sx < 320; ++sx) {
                int x, y;
                bool over = false;
                ASSERT_TRUE(window_point_of(s, {sx, sy}, x, y));
                ScreenPoint back = screen_point_in(s, x, y, over);
                if (back.x != sx || back.y != sy || !over) ++wrong;
            }
        }
        EXPECT_EQ(wrong, 0) << s.window_w << "x" << s.window_h << " in " << s.out_w << "x"
                            << s.out_h;
    }
}

using machine::front::PictureScale;
using machine::sdl::picture_place;

TEST(Layout, EachScaleGoesWhereItsPictureIs) {
    Rect area{0, 40, 1920, 1080}; // below a bar of 40
    Rect sharp = picture_place(PictureScale::sharp, 320, 200, area);
    EXPECT_EQ(sharp.x, 240);
    EXPECT_EQ(sharp.y, 40);
    EXPECT_EQ(sharp.w, 1440);
    Rect crt = picture_place(PictureScale::crt, 320, 200, area);
    EXPECT_EQ(crt.w, sharp.w) << "scanlines go over the sharp picture";
    EXPECT_EQ(crt.x, sharp.x);
    Rect whole = picture_place(PictureScale::integer, 320, 200, area);
    EXPECT_EQ(whole.w, 1280);
    EXPECT_EQ(whole.h, 1000);
    EXPECT_EQ(whole.x, 320) << "centred, with borders round it";
    EXPECT_EQ(whole.y, 80);
    Rect tiny = picture_place(PictureScale::integer, 320, 200, {0, 0, 300, 225});
    EXPECT_EQ(tiny.w, 300) << "smaller than one: letterboxed as sharp";
}

// The mouse finds its pixel on the picture where it lies, at whole multiples too.
TEST(Layout, TheMouseIsOnThePictureWhereTheScalePutIt) {
    WindowScale s{1920, 1080, 1920, 1080};
    s.picture = picture_place(PictureScale::integer, 320, 200, {0, 0, 1920, 1080});
    bool over = false;
    ScreenPoint p = screen_point_in(s, 320, 40, over); // the picture's top left pixel
    EXPECT_TRUE(over);
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);
    p = screen_point_in(s, 1599, 1039, over);
    EXPECT_TRUE(over);
    EXPECT_EQ(p.x, 319);
    EXPECT_EQ(p.y, 199);
    screen_point_in(s, 319, 540, over);
    EXPECT_FALSE(over) << "the border beside it";
    int x = 0, y = 0;
    ASSERT_TRUE(window_point_of(s, {160, 100}, x, y));
    EXPECT_EQ(x, 320 + 160 * 4 + 2);
    EXPECT_EQ(y, 40 + 100 * 5 + 2);
}

} // namespace
