// The parts of a frame the page copies again: each band of rows with the columns that
// changed in it, nothing for a frame that did not change, all of it for a new size.
#include "machine/web/dirty_bands.h"

#include <gtest/gtest.h>

namespace {

using machine::web::Band;
using machine::web::dirty_bands;

bool same(const std::vector<Band>& a, const std::vector<Band>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].x0 != b[i].x0 || a[i].y0 != b[i].y0 || a[i].x1 != b[i].x1 || a[i].y1 != b[i].y1)
            return false;
    return true;
}

TEST(DirtyBands, EachBandHoldsItsChangedColumns) {
    const int w = 20, h = 20; // bands of rows 0-7, 8-15, 16-19
    std::vector<uint32_t> a(w * h, 1), b = a;
    EXPECT_TRUE(dirty_bands(a, b, w, h).empty()) << "an unchanged frame copies nothing";
    b[3 * w + 5] = 2;  // band 0, column 5
    b[6 * w + 12] = 2; // band 0, column 12
    b[19 * w + 0] = 2; // the last, short band, column 0
    b[19 * w + 19] = 2;
    EXPECT_TRUE(same(dirty_bands(a, b, w, h), {{5, 0, 13, 8}, {0, 16, 20, 20}}));
}

TEST(DirtyBands, AFrameOfAnotherSizeOrTheFirstIsWhole) {
    std::vector<uint32_t> none, small(4 * 2, 0), big(8 * 8, 0);
    EXPECT_TRUE(same(dirty_bands(none, big, 8, 8), {{0, 0, 8, 8}}));
    EXPECT_TRUE(same(dirty_bands(small, big, 8, 8), {{0, 0, 8, 8}}));
    EXPECT_TRUE(dirty_bands(big, small, 8, 8).empty()) << "a frame that is not its size is nothing";
}

} // namespace
