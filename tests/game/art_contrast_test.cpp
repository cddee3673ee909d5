// Every creature, the chain and the shooter stand out on every level: one of the large
// colours of each image (its main colour, or another that a quarter of its pixels use) keeps
// 3:1 against black, and one against the zone's brown, in all seven turns of the game
// colours, measured in the game's own palette as the level changes turn it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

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

TEST_F(ArtContrast, ALargeColourOfEverySpriteKeepsThreeToOneOnBlackAndOnTheZoneOnEveryTurn) {
    const std::vector<Sprite> sprites = sprite_contrast::sprites();
    Palette::build_game();
    for (int turn = 0; turn < sprite_contrast::turns; ++turn) {
        const uint8_t* zone = palette.rgb[sprite_contrast::zone_entry];
        for (const Sprite& sprite : sprites) {
            ASSERT_NE(sprite_contrast::main_colour(sprite), 0)
                << sprite.kind << " " << sprite.image << " is blank";
            double on_black = 0, on_zone = 0;
            std::string colours;
            for (uint8_t entry : sprite_contrast::large_colours(sprite)) {
                const uint8_t* rgb = palette.rgb[entry];
                const double black = sprite_contrast::against_black(rgb);
                const double ground = sprite_contrast::contrast(rgb, zone);
                on_black = std::max(on_black, black);
                on_zone = std::max(on_zone, ground);
                colours += (colours.empty() ? "" : ", ") + hex(entry) + " " + ratio(black) +
                           " on black and " + ratio(ground) + " on the zone";
            }
            const std::string where = std::string(sprite.kind) + " " + sprite.image + " on turn " +
                                      std::to_string(turn) + " (level " + std::to_string(turn + 1) +
                                      " of a game begun at level 1), 3:1 needed: " + colours;
            EXPECT_GE(on_black, needed_ratio) << where;
            EXPECT_GE(on_zone, needed_ratio) << where << " (the zone's brown is entry 255)";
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

// Large colours: the main one first, then each other that a quarter of the drawn pixels use.
TEST(ArtContrastMeasure, LargeColoursAreTheMainOneAndAnyAQuarterOfThePixelsUse) {
    // Eight drawn: 5 five times, 9 twice (a quarter), 7 once.
    const uint8_t pixels[16] = {0, 9, 0, 5, 5, 0, 7, 5, 9, 0, 5, 5, 0, 0, 0, 0};
    EXPECT_EQ(sprite_contrast::large_colours({"test", "a", pixels, 8, 2}),
              (std::vector<uint8_t>{5, 9}));
    // Nine drawn: 9 twice is less than a quarter.
    const uint8_t one_more[16] = {0, 9, 0, 5, 5, 5, 7, 5, 9, 0, 5, 5, 0, 0, 0, 0};
    EXPECT_EQ(sprite_contrast::large_colours({"test", "b", one_more, 8, 2}),
              (std::vector<uint8_t>{5}));
}

} // namespace
