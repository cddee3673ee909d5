// The sharp-bilinear scale done on the CPU: whole pixels repeated, and a blend only in
// the one output pixel at each edge.
#include "machine/sdl/sharp_scale.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using machine::sdl::blend_rgb;
using machine::sdl::RowBand;
using machine::sdl::SharpScaler;

std::vector<uint32_t> scaled(const std::vector<uint32_t>& src, int sw, int sh, int ow, int oh) {
    std::vector<uint32_t> out(size_t(ow) * size_t(oh), 0xDEADBEEF);
    SharpScaler s;
    s.scale(src.data(), sw, sh, out.data(), ow, oh, ow * 4);
    return out;
}

TEST(SharpScale, BlendKeepsTheChannelsApart) {
    EXPECT_EQ(blend_rgb(0xFF0000, 0x0000FF, 128), 0x7F007Fu);
    EXPECT_EQ(blend_rgb(0x00FF00, 0x00FF00, 200), 0x00FF00u);
    EXPECT_EQ(blend_rgb(0x123456, 0xFFFFFF, 0), 0x123456u);
    EXPECT_EQ(blend_rgb(0xFFFFFF, 0x000000, 255), 0x000000u);
}

TEST(SharpScale, AWholeMultipleIsEveryPixelRepeated) {
    const int sw = 4, sh = 3, k = 3;
    std::vector<uint32_t> src(sw * sh);
    for (int i = 0; i < sw * sh; ++i)
        src[size_t(i)] = uint32_t(i) * 0x0A0B0C;
    auto out = scaled(src, sw, sh, sw * k, sh * k);
    for (int y = 0; y < sh * k; ++y) {
        for (int x = 0; x < sw * k; ++x)
            ASSERT_EQ(out[size_t(y * sw * k + x)], src[size_t(y / k * sw + x / k)])
                << x << "," << y;
    }
}

// Down one column of the default window (200 rows onto 720, 3.6 times, pre-scaled 3
// times): each row keeps two or three pixels of its own colour, the edge between two rows
// is one or two blended pixels, and every row carries the same 3.6 pixels' worth of
// light, so that no line looks thicker or fainter than another.
TEST(SharpScale, AFractionalScaleBlendsOnlyAtTheEdgesAndEvenly) {
    const int sh = 200, oh = 720;
    std::vector<uint32_t> src(sh);
    for (int y = 0; y < sh; ++y)
        src[size_t(y)] = y % 2 ? 0xFFFFFF : 0x000000;
    auto out = scaled(src, 1, sh, 1, oh);
    std::vector<int> own(sh, 0), edge(sh, 0);
    std::vector<double> light(sh, 0.0);
    int row = 0;
    for (int j = 0; j < oh; ++j) {
        uint32_t p = out[size_t(j)];
        if (p != src[size_t(row)] && row + 1 < sh && p == src[size_t(row + 1)]) ++row;
        if (p == src[size_t(row)]) {
            ++own[size_t(row)];
            light[size_t(row)] += (p & 0xFF) / 255.0;
            continue;
        }
        // A blend of this row and the next: its light belongs to the white one.
        ASSERT_LT(row + 1, sh) << "a blend past the last row at " << j;
        ASSERT_EQ(p & 0xFF, (p >> 8) & 0xFF) << "a blend of other colours at " << j;
        ++edge[size_t(row)];
        int white = src[size_t(row)] ? row : row + 1;
        light[size_t(white)] += (p & 0xFF) / 255.0;
    }
    EXPECT_EQ(row, sh - 1);
    for (int y = 0; y < sh; ++y) {
        EXPECT_GE(own[size_t(y)], 2) << "row " << y;
        EXPECT_LE(own[size_t(y)], 3) << "row " << y;
        if (y + 1 < sh) {
            EXPECT_GE(edge[size_t(y)], 1) << "edge below row " << y;
            EXPECT_LE(edge[size_t(y)], 2) << "edge below row " << y;
        }
        if (src[size_t(y)]) {
            // Sampling the blend at pixel centres moves a tenth of a pixel with the phase.
            EXPECT_NEAR(light[size_t(y)], 3.6, 0.15) << "row " << y;
        }
    }
}

TEST(SharpScale, TheCornersAreTheSourceCornersAndNothingOutsideIsTouched) {
    const int sw = 320, sh = 200, ow = 1000, oh = 750, pitch_pixels = 1003;
    std::vector<uint32_t> src(size_t(sw) * sh, 0x808080);
    src[0] = 0x112233;
    src[size_t(sw) - 1] = 0x445566;
    src[size_t(sw) * (sh - 1)] = 0x778899;
    src.back() = 0xAABBCC;
    std::vector<uint32_t> out(size_t(pitch_pixels) * oh + 16, 0xDEADBEEF);
    SharpScaler s;
    s.scale(src.data(), sw, sh, out.data(), ow, oh, pitch_pixels * 4);
    auto at = [&](int x, int y) { return out[size_t(y) * pitch_pixels + size_t(x)]; };
    EXPECT_EQ(at(0, 0), 0x112233u);
    EXPECT_EQ(at(ow - 1, 0), 0x445566u);
    EXPECT_EQ(at(0, oh - 1), 0x778899u);
    EXPECT_EQ(at(ow - 1, oh - 1), 0xAABBCCu);
    for (int y = 0; y < oh; ++y) {
        for (int x = ow; x < pitch_pixels; ++x)
            ASSERT_EQ(at(x, y), 0xDEADBEEFu) << "padding written at " << x << "," << y;
    }
    for (size_t i = size_t(pitch_pixels) * oh; i < out.size(); ++i)
        ASSERT_EQ(out[i], 0xDEADBEEFu) << "written past the picture";
}

TEST(SharpScale, ANewSizeIsScaledAfresh) {
    std::vector<uint32_t> src = {0x000000, 0xFFFFFF};
    SharpScaler s;
    std::vector<uint32_t> out(8);
    s.scale(src.data(), 2, 1, out.data(), 4, 1, 16);
    EXPECT_EQ(out[1], 0x000000u);
    EXPECT_EQ(out[2], 0xFFFFFFu);
    s.scale(src.data(), 2, 1, out.data(), 8, 1, 32);
    for (int x = 0; x < 8; ++x)
        EXPECT_EQ(out[size_t(x)], x < 4 ? 0x000000u : 0xFFFFFFu) << x;
}

// A frame that changes one row writes only the output rows made from it, and the window
// then holds what a full scale would have drawn.
TEST(SharpScale, OnlyTheRowsMadeFromAChangedRowAreWrittenAgain) {
    const int sw = 320, sh = 200, ow = 960, oh = 720;
    std::vector<uint32_t> src(size_t(sw) * sh);
    for (size_t i = 0; i < src.size(); ++i)
        src[i] = uint32_t(i * 2654435761u) & 0xFFFFFF;
    std::vector<uint32_t> window(size_t(ow) * oh);
    SharpScaler s;
    auto first = s.scale_changes(src.data(), sw, sh, window.data(), ow, oh, ow * 4, false);
    ASSERT_EQ(first.size(), 1u) << "the first frame is drawn whole";
    EXPECT_EQ(first[0].first, 0);
    EXPECT_EQ(first[0].last, oh);

    src[size_t(100) * sw + 7] ^= 0xFFFFFF; // row 100 lies on output rows 360 to 363
    std::vector<uint32_t> before = window;
    std::vector<RowBand> bands =
        s.scale_changes(src.data(), sw, sh, window.data(), ow, oh, ow * 4, false);
    ASSERT_EQ(bands.size(), 1u);
    EXPECT_GE(bands[0].first, 358);
    EXPECT_LE(bands[0].last, 365);
    EXPECT_LE(bands[0].last - bands[0].first, 6);
    for (int j = 0; j < oh; ++j) {
        if (j >= bands[0].first && j < bands[0].last) continue;
        for (int i = 0; i < ow; ++i)
            ASSERT_EQ(window[size_t(j) * ow + i], before[size_t(j) * ow + i]) << "row " << j;
    }
    EXPECT_EQ(window, scaled(src, sw, sh, ow, oh));

    EXPECT_TRUE(s.scale_changes(src.data(), sw, sh, window.data(), ow, oh, ow * 4, false).empty())
        << "an unchanged frame writes nothing";
    auto resized = s.scale_changes(src.data(), sw, sh, window.data(), 640, 480, 640 * 4, false);
    ASSERT_EQ(resized.size(), 1u) << "a new size is drawn whole";
    EXPECT_EQ(resized[0].last - resized[0].first, 480);
    auto asked = s.scale_changes(src.data(), sw, sh, window.data(), 640, 480, 640 * 4, true);
    ASSERT_EQ(asked.size(), 1u) << "an uncovered window is drawn whole";
    EXPECT_EQ(asked[0].last - asked[0].first, 480);
}

// Rows in `also` (a note drawn over them, or gone) are written again whatever changed,
// and only they.
TEST(SharpScale, RowsAskedForAreWrittenAgainUnchanged) {
    const int sw = 320, sh = 200, ow = 960, oh = 720;
    std::vector<uint32_t> src(size_t(sw) * sh, 0x336699);
    std::vector<uint32_t> window(size_t(ow) * oh);
    SharpScaler s;
    s.scale(src.data(), sw, sh, window.data(), ow, oh, ow * 4);
    std::fill(window.begin() + 10 * ow, window.begin() + 30 * ow, 0x123456); // a note
    auto bands =
        s.scale_changes(src.data(), sw, sh, window.data(), ow, oh, ow * 4, false, {{10, 30}});
    ASSERT_EQ(bands.size(), 1u);
    EXPECT_EQ(bands[0].first, 10);
    EXPECT_EQ(bands[0].last, 30);
    EXPECT_EQ(window, scaled(src, sw, sh, ow, oh)) << "the picture under the note again";
}

using machine::sdl::scanline_rows;

// Scanlines: each source row is brightest in its middle and dark towards its edges, and
// some of the neighbouring row's light glows into them; never more light than the row had.
TEST(SharpScale, ScanlinesDarkenEachRowsEdgesAndLetItsNeighbourGlowIn) {
    for (int oh : {720, 800, 1080, 1200, 2000}) {
        auto rows = scanline_rows(200, oh);
        ASSERT_EQ(rows.size(), size_t(oh));
        int per_row = oh / 200;
        for (int j = 0; j < oh; ++j) {
            const auto& m = rows[size_t(j)];
            ASSERT_EQ(m.a, (2 * j + 1) * 200 / (2 * oh)) << "the row under its middle, " << j;
            ASSERT_LE(m.wa + m.wb, 256) << j;
            ASSERT_GE(m.wa, 256 * 0.44) << "the darkest is " << 1 - machine::sdl::scanline_depth;
            ASSERT_LE(std::abs(m.b - m.a), 1) << j;
        }
        if (oh % 200 == 0) {
            // Whole rows: the middle output row of each is brightest, its edges darkest, the
            // top edge lit from the row above and the bottom from the one below.
            for (int r = 1; r + 1 < 200; ++r) {
                const auto& top = rows[size_t(r * per_row)];
                const auto& middle = rows[size_t(r * per_row + per_row / 2)];
                const auto& bottom = rows[size_t(r * per_row + per_row - 1)];
                ASSERT_GT(middle.wa, top.wa) << "row " << r << " at " << oh;
                ASSERT_GT(middle.wa, bottom.wa) << "row " << r << " at " << oh;
                ASSERT_EQ(top.b, r - 1);
                ASSERT_EQ(bottom.b, r + 1);
                ASSERT_GT(top.wb, 0);
            }
        }
    }
}

TEST(SharpScale, WithScanlinesABrightRowGlowsIntoTheDarkOneBeside) {
    const int sw = 1, sh = 4, ow = 1, oh = 40; // ten output rows a source row
    std::vector<uint32_t> src = {0x000000, 0xFFFFFF, 0x000000, 0x000000};
    std::vector<uint32_t> out(oh);
    SharpScaler s;
    s.set_scanlines(true);
    s.scale(src.data(), sw, sh, out.data(), ow, oh, 4);
    auto level = [&](int j) { return int(out[size_t(j)] & 0xFF); };
    EXPECT_GE(level(15), 250) << "the white row's middle";
    EXPECT_LT(level(10), 170) << "its top edge is dark";
    EXPECT_GT(level(9), 0) << "the black row above glows at its bottom edge";
    EXPECT_EQ(level(5), 0) << "and not in its middle";
    EXPECT_GT(level(20), 0) << "nor does the one below stay black at its top";
    EXPECT_EQ(level(30), 0) << "the row after that is far from the light";
    EXPECT_EQ(out[size_t(15)] >> 16, out[size_t(15)] & 0xFF) << "grey stays grey";
}

} // namespace
