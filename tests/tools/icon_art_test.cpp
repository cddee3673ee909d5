// The desktop icon: one picture for every size of the icon theme, each a tile whose rounded
// corners stay clear (so it sits on any panel without a square showing), solid where it
// shows the game.
#include "tools/icon_art.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace {

uint8_t alpha_at(const std::vector<uint8_t>& rgba, int size, int x, int y) {
    return rgba[(size_t(y) * size_t(size) + size_t(x)) * 4 + 3];
}

TEST(IconArt, EveryThemeSizeIsDrawnAtThatSize) {
    for (int size : icon_sizes)
        EXPECT_EQ(draw_icon(size).size(), size_t(size) * size_t(size) * 4) << size;
    for (int size : page_icon_sizes)
        EXPECT_EQ(draw_icon(size).size(), size_t(size) * size_t(size) * 4) << size;
    EXPECT_THROW(draw_icon(20), std::invalid_argument);
    EXPECT_THROW(draw_icon(500), std::invalid_argument);
}

// A maskable icon is cut to the system's own shape: it has no transparent pixel to show
// as a hole, and the scene keeps to the middle, where every shape leaves it whole.
TEST(IconArt, TheMaskableIconIsOpaqueToItsEdgesWithTheSceneInTheMiddle) {
    const int size = 512;
    const std::vector<uint8_t> rgba = draw_maskable_icon(size);
    ASSERT_EQ(rgba.size(), size_t(size) * size_t(size) * 4);
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            ASSERT_EQ(alpha_at(rgba, size, x, y), 255) << x << "," << y;
    // Along the top edge only the sky: no sprite reaches it.
    for (int x = 0; x < size; ++x)
        EXPECT_EQ(rgba[size_t(x) * 4], rgba[0]) << "the top row changes colour at " << x;
    EXPECT_THROW(draw_maskable_icon(64), std::invalid_argument);
}

// Nothing is drawn over a rounded corner: a sprite placed too near the edge would square it.
TEST(IconArt, CornersAreClearAndTheMiddleIsSolid) {
    for (int size : icon_sizes) {
        const std::vector<uint8_t> rgba = draw_icon(size);
        const int last = size - 1;
        for (int x : {0, last})
            for (int y : {0, last})
                EXPECT_EQ(alpha_at(rgba, size, x, y), 0)
                    << size << "x" << size << " at " << x << "," << y;
        // Across the middle the tile is solid.
        for (int i = size / 3; i < size - size / 3; ++i) {
            EXPECT_EQ(alpha_at(rgba, size, i, size / 2), 255) << size << " row " << size / 2;
            EXPECT_EQ(alpha_at(rgba, size, size / 2, i), 255) << size << " column " << size / 2;
        }
    }
}

} // namespace
