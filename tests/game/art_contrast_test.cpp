// Every creature, the chain and the shooter stand out on every level: the main colour of
// each image keeps 3:1 against black and against the zone's brown in all seven turns of the
// game colours, measured in the game's own palette as the level changes turn it.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "machine/testing.h"
#include "platform/video.h"
#include "tools/sprite_contrast.h"

namespace {

using sprite_contrast::needed_ratio;
using sprite_contrast::Sprite;

std::string hex(uint8_t entry) {
    char text[8];
    std::snprintf(text, sizeof text, "0x%02X", entry);
    return text;
}

std::string ratio(double r) {
    char text[16];
    std::snprintf(text, sizeof text, "%.2f:1", r);
    return text;
}

class ArtContrast : public ::testing::Test {
  protected:
    void SetUp() override { machine::testing::reset_machine(); }
};

TEST_F(ArtContrast, MainColourOfEverySpriteKeepsThreeToOneOnBlackAndOnTheZoneOnEveryTurn) {
    const std::vector<Sprite> sprites = sprite_contrast::sprites();
    Palette::build_game();
    for (int turn = 0; turn < sprite_contrast::turns; ++turn) {
        const uint8_t* zone = palette.rgb[sprite_contrast::zone_entry];
        for (const Sprite& sprite : sprites) {
            const uint8_t main = sprite_contrast::main_colour(sprite);
            ASSERT_NE(main, 0) << sprite.kind << " " << sprite.image << " is blank";
            const uint8_t* rgb = palette.rgb[main];
            const std::string where = std::string(sprite.kind) + " " + sprite.image +
                                      ": main colour " + hex(main) + " on turn " +
                                      std::to_string(turn) + " (level " +
                                      std::to_string(turn + 1) + " of a game begun at level 1)";
            const double on_black = sprite_contrast::against_black(rgb);
            const double on_zone = sprite_contrast::contrast(rgb, zone);
            EXPECT_GE(on_black, needed_ratio)
                << where << " is " << ratio(on_black) << " against black, 3:1 needed";
            EXPECT_GE(on_zone, needed_ratio)
                << where << " is " << ratio(on_zone) << " against the zone's brown (entry 255), "
                << "3:1 needed";
        }
        Palette::rotate_level();
    }
}

// The measure itself: white on black is 21:1, a colour against itself 1:1; pure blue, the
// darkest of the full colours, falls short on black and further short on the zone's brown.
TEST(ArtContrastMeasure, FollowsWcagOnTheScreensLevels) {
    const uint8_t white[3] = {63, 63, 63}, black[3] = {0, 0, 0}, blue[3] = {0, 0, 63};
    const uint8_t brown[3] = {16, 11, 11};
    EXPECT_NEAR(sprite_contrast::contrast(white, black), 21.0, 1e-9);
    EXPECT_NEAR(sprite_contrast::contrast(blue, blue), 1.0, 1e-9);
    EXPECT_NEAR(sprite_contrast::contrast(blue, black), 2.44, 0.01);
    EXPECT_NEAR(sprite_contrast::contrast(black, blue), 2.44, 0.01);
    EXPECT_NEAR(sprite_contrast::contrast(blue, brown), 1.51, 0.01);
}

TEST(ArtContrastMeasure, MainColourIsTheEntryMostPixelsUse) {
    const uint8_t pixels[16] = {0, 0, 0, 0, 0, 0, 7, 7, 9, 9, 9, 5, 5, 5, 0, 0};
    EXPECT_EQ(sprite_contrast::main_colour({"test", "a", pixels, 8, 2}), 5); // 5 and 9 tie
    const uint8_t more_nines[16] = {0, 9, 0, 0, 0, 0, 7, 7, 9, 9, 9, 5, 5, 5, 0, 0};
    EXPECT_EQ(sprite_contrast::main_colour({"test", "b", more_nines, 8, 2}), 9);
}

} // namespace
