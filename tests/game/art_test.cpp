// The game's bitmaps: the mirror and flip relations the creatures rely on, the palette
// entries each image may use (and must, where the game names each one), the spider's legs
// and eyes on their entries, the worn-down mushrooms, the zone versions of the cells, the
// shooter's loaded barrel and the mosquito's empty ring.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "game/creatures/bee_art.h"
#include "game/creatures/beetle_art.h"
#include "game/creatures/dragonfly_art.h"
#include "game/creatures/earwig_art.h"
#include "game/creatures/mosquito_art.h"
#include "game/creatures/segment_art.h"
#include "game/creatures/spider_art.h"
#include "game/creatures/worm_art.h"
#include "game/digit_font.h"
#include "game/player_art.h"
#include "game/playfield_art.h"

namespace {

// Each image handed to the helpers below is 8 rows tall and only the width varies, so an 8-wide
// image takes 64 bytes and a 16-wide one 128.
constexpr int height = 8;

// Keeps the order of the rows and reads each row from its last column to its first. At width 8 the
// first byte out is image[7] and the ninth is image[15].
std::vector<uint8_t> mirrored(const uint8_t* image, int width) {
    std::vector<uint8_t> out;
    for (int r = 0; r < height; ++r)
        for (int c = width - 1; c >= 0; --c)
            out.push_back(image[r * width + c]);
    return out;
}

// Takes the rows from the bottom up and leaves each one running left to right, so at width 8 the
// first byte out is image[56].
std::vector<uint8_t> flipped(const uint8_t* image, int width) {
    std::vector<uint8_t> out;
    for (int r = height - 1; r >= 0; --r)
        for (int c = 0; c < width; ++c)
            out.push_back(image[r * width + c]);
    return out;
}

// Copies the bytes into a vector so that the gtest comparisons look at the pictures themselves;
// comparing the bare pointers would only compare addresses. The width must be the image's real
// one, because width * 8 bytes are read.
std::vector<uint8_t> pixels(const uint8_t* image, int width) {
    return std::vector<uint8_t>(image, image + width * height);
}

// One claim of the form "image is original, turned", where the turn is either a mirror or a flip,
// never both.
struct Relation {
    const char* name;
    const uint8_t* image;
    const uint8_t* original;
    // Bytes in a row. With 8 given for a 16-wide picture, the halves of each row would be mirrored
    // separately and the lower rows would not be read.
    int width;
    bool flip; // otherwise a left-to-right mirror
};

TEST(GameArt, MirroredAndFlippedFramesMatchTheirOriginals) {
    // Some originals are derived frames themselves: segment up b is checked against down b, which
    // is checked against down a. All the up and down segment frames therefore rest on
    // segment_down_image_a.
    const Relation relations[] = {
        {"segment left", segment_left_image, segment_right_image, 8, false},
        {"segment down b", segment_down_image_b, segment_down_image_a, 8, false},
        {"segment up a", segment_up_image_a, segment_down_image_a, 8, true},
        {"segment up b", segment_up_image_b, segment_down_image_b, 8, true},
        {"mosquito right", mosquito_right_image, mosquito_left_image, 8, false},
        {"beetle 2", beetle_images[2], beetle_images[0], 8, false},
        {"beetle 3", beetle_images[3], beetle_images[1], 8, false},
        {"earwig 2", earwig_images[2], earwig_images[0], 16, false},
        {"earwig 3", earwig_images[3], earwig_images[1], 16, false},
        {"worm 2", worm_images[2], worm_images[0], 16, false},
        {"worm 3", worm_images[3], worm_images[1], 16, false},
    };
    for (const Relation& r : relations) {
        const std::vector<uint8_t> expected =
            r.flip ? flipped(r.original, r.width) : mirrored(r.original, r.width);
        EXPECT_EQ(pixels(r.image, r.width), expected) << r.name;
        // A symmetric picture would make the relation hold without showing a turn.
        EXPECT_NE(pixels(r.image, r.width), pixels(r.original, r.width)) << r.name;
    }
}

// Both ends belong to the set, so span(9, 13) holds 9, 10, 11, 12 and 13. The counter is an int
// because a uint8_t one would wrap to 0 and never pass a last value of 255.
std::set<uint8_t> span(int first, int last) {
    std::set<uint8_t> out;
    for (int i = first; i <= last; ++i)
        out.insert(static_cast<uint8_t>(i));
    return out;
}

// The first set is taken by value and grown, so the caller's set stays as it was and can be joined
// again with something else, as mushroom and shooter are below.
std::set<uint8_t> join(std::set<uint8_t> a, const std::set<uint8_t>& b) {
    a.insert(b.begin(), b.end());
    return a;
}

struct Colours {
    std::string name;
    const uint8_t* image;
    int size;
    std::set<uint8_t> allowed; // besides 0
    bool every = false;        // each of them is used
};

TEST(GameArt, EachImageUsesOnlyItsOwnPaletteEntries) {
    const std::set<uint8_t> mushroom = join(join(span(9, 13), {29}), span(89, 94));
    const std::set<uint8_t> hardened = join(join(span(39, 44), span(153, 157)), span(186, 190));
    const std::set<uint8_t> segment =
        join(join(span(0x08, 0x1A), span(0x28, 0x3B)), span(0x87, 0x99));
    const std::set<uint8_t> spider = {0xD5, 0x20, 0x30, 0x1F, 0x53, 0xDC, 0xF5};
    const std::set<uint8_t> mosquito = {0x07, 0x10, 0x18, 0x19, 0x1B, 0x1C,
                                        0xA6, 0xA7, 0xA8, 0xAC, 0xB0};
    const std::set<uint8_t> shooter = {0x52, 0x54, 0x56, 0x58, 0x5A, 0x5C, 0x5E};
    const std::set<uint8_t> shot = {0x07, 0x09, 0x0B, 0x0D};

    std::vector<Colours> table = {
        {"field 5", field_bitmaps[4], 64, hardened},
        {"segment right", segment_right_image, 64, segment},
        {"segment down a", segment_down_image_a, 64, segment},
        {"mosquito", mosquito_left_image, 64, mosquito},
        {"shooter empty", player_empty_image, 64, shooter, true},
        {"shooter loaded", player_loaded_image, 64, join(shooter, shot), true},
        {"shot", shot_image, 16, shot, true},
    };
    for (int v = 0; v < 4; ++v)
        table.push_back({"field " + std::to_string(v + 1), field_bitmaps[v], 64, mushroom});
    for (int v = 0; v < 5; ++v)
        table.push_back({"zone " + std::to_string(v + 1), zone_bitmaps[v], 64,
                         join(v == 4 ? hardened : mushroom, {255})});
    for (int f = 0; f < 3; ++f)
        table.push_back({"spider " + std::to_string(f), spider_images[f], 128, spider, true});
    for (int d = 0; d < 10; ++d)
        table.push_back({"digit " + std::to_string(d), digit_font[d], 64, {15}});

    for (const Colours& entry : table) {
        bool drawn = false;
        std::set<uint8_t> used;
        for (int i = 0; i < entry.size; ++i) {
            const uint8_t pixel = entry.image[i];
            drawn = drawn || pixel != 0;
            if (pixel != 0) used.insert(pixel);
            EXPECT_TRUE(pixel == 0 || entry.allowed.count(pixel) == 1)
                << entry.name << " pixel " << i << " has colour " << int(pixel);
        }
        EXPECT_TRUE(drawn) << entry.name << " is blank";
        if (!entry.every) continue;
        for (uint8_t colour : entry.allowed)
            EXPECT_EQ(used.count(colour), 1u) << entry.name << " never uses " << int(colour);
    }
}

// The spider walks on its legs, which are palette entry 0xD5: every pixel that changes
// from one frame to another is a leg (or empty) in each; every frame has its legs; the
// body's two entries are there in each; the four entries of the eyes are only a few pixels.
TEST(GameArt, SpiderLegsBodyAndEyesKeepTheirEntries) {
    constexpr uint8_t legs = 0xD5;
    const std::set<uint8_t> body = {0x20, 0x30};
    const std::set<uint8_t> eyes = {0x1F, 0x53, 0xDC, 0xF5};
    constexpr int most_eye_pixels = 8;   // two of each
    constexpr int least_leg_pixels = 16; // eight legs of two pixels
    for (int f = 0; f < 3; ++f) {
        int leg_pixels = 0, eye_pixels = 0;
        std::set<uint8_t> body_used;
        for (int i = 0; i < 128; ++i) {
            const uint8_t pixel = spider_images[f][i];
            leg_pixels += pixel == legs;
            eye_pixels += eyes.count(pixel) == 1;
            if (body.count(pixel) == 1) body_used.insert(pixel);
        }
        EXPECT_GE(leg_pixels, least_leg_pixels) << "frame " << f;
        EXPECT_LE(eye_pixels, most_eye_pixels) << "frame " << f;
        EXPECT_EQ(body_used, body) << "frame " << f;
    }
    for (int i = 0; i < 128; ++i) {
        const uint8_t a = spider_images[0][i], b = spider_images[1][i], c = spider_images[2][i];
        if (a == b && b == c) continue;
        for (uint8_t pixel : {a, b, c})
            EXPECT_TRUE(pixel == 0 || pixel == legs)
                << "row " << i / 16 << " column " << i % 16 << " moves in colour " << int(pixel)
                << ", not the legs'";
    }
}

TEST(GameArt, ShooterRowsRunThroughTheirBluesFromTopToBottom) {
    for (int c = 0; c < 8; ++c)
        EXPECT_EQ(player_empty_image[c], 0) << "row 0 holds only the loaded shot";
    for (int r = 1; r < 8; ++r) {
        int drawn = 0;
        for (int c = 0; c < 8; ++c) {
            const uint8_t pixel = player_empty_image[r * 8 + c];
            if (pixel != 0) {
                // The entry follows from the row: row 1 must use 0x52, row 2 0x54, and so on to
                // 0x5E in row 7.
                EXPECT_EQ(pixel, 0x50 + 2 * r) << "row " << r << " column " << c;
                ++drawn;
            }
        }
        // A row without pixels would skip the colour test above unnoticed.
        EXPECT_GT(drawn, 0) << "row " << r;
    }
}

// The shot leaves the barrel where the loaded image showed it: the loaded image is the empty
// one with the shot's pixels laid into columns 3 and 4.
TEST(GameArt, LoadedShooterIsTheEmptyOneWithTheShotInItsBarrel) {
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 8; ++c) {
            uint8_t expected = player_empty_image[r * 8 + c];
            // The shot is 2 wide, so screen columns 3 and 4 map to its columns 0 and 1: row 5,
            // column 4 reads shot_image[11]. Where the shot has 0, the empty shooter's pixel must
            // show through.
            if ((c == 3 || c == 4) && shot_image[r * 2 + (c - 3)] != 0)
                expected = shot_image[r * 2 + (c - 3)];
            EXPECT_EQ(player_loaded_image[r * 8 + c], expected) << "row " << r << " column " << c;
        }
}

TEST(GameArt, ShotRunsFromDarkEndsToABrightMiddle) {
    // Rows 0..7: the brightest colour a row uses never falls towards the middle.
    int peak[8] = {};
    for (int r = 0; r < 8; ++r)
        for (int c = 0; c < 2; ++c)
            peak[r] = std::max<int>(peak[r], shot_image[r * 2 + c]);
    EXPECT_EQ(peak[0], 0x07);
    EXPECT_EQ(peak[7], 0x07);
    // Walks inwards from both ends at once: r = 0 compares rows 0 and 1 and rows 7 and 6, and r =
    // 2 ends with rows 2 and 3 and rows 5 and 4. A higher entry number counts as brighter.
    for (int r = 0; r < 3; ++r) {
        EXPECT_LE(peak[r], peak[r + 1]);
        EXPECT_LE(peak[7 - r], peak[6 - r]);
    }
    EXPECT_EQ(peak[3], 0x0D);
    EXPECT_EQ(peak[4], 0x0D);
}

// Each hit wears the mushroom away from the bottom: what is left is always part of the whole
// mushroom, with the rows the game's rules name.
TEST(GameArt, WornMushroomsKeepTheUpperPartOfTheWholeOne) {
    struct Wear {
        int value;
        int full_rows;    // rows 0 .. full_rows - 1 are kept whole
        int partial_row;  // the row that keeps only some pixels
        int partial_kept; // or -1: one pixel fewer than the whole mushroom's row
    };
    // Value 3 keeps rows 0 to 5, loses one pixel of row 6 and has row 7 empty. Value 2 keeps rows
    // 0 to 4 and two pixels of row 5. Value 1 keeps rows 0 to 2 and two pixels of row 3.
    const Wear wears[] = {{3, 6, 6, -1}, {2, 5, 5, 2}, {1, 3, 3, 2}};
    const uint8_t* whole = field_bitmaps[3];
    for (const Wear& w : wears) {
        const uint8_t* worn = field_bitmaps[w.value - 1];
        int kept = 0, whole_count = 0;
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c) {
                const uint8_t pixel = worn[r * 8 + c];
                if (r < w.full_rows)
                    EXPECT_EQ(pixel, whole[r * 8 + c]) << w.value << " row " << r;
                else if (r == w.partial_row) {
                    // Pixels of the partial row may vanish but may not move or change colour.
                    EXPECT_TRUE(pixel == 0 || pixel == whole[r * 8 + c]) << w.value;
                    kept += pixel != 0;
                    whole_count += whole[r * 8 + c] != 0;
                } else
                    EXPECT_EQ(pixel, 0) << w.value << " row " << r;
            }
        // Both counts come from the partial row alone, so whole_count - 1 means one pixel fewer
        // than that same row has in the whole mushroom.
        EXPECT_EQ(kept, w.partial_kept >= 0 ? w.partial_kept : whole_count - 1) << w.value;
    }
    // If the whole mushroom already ended above row 7, the empty row 7 of the worn ones would
    // prove no wear.
    int bottom_row = 0;
    for (int c = 0; c < 8; ++c)
        bottom_row += whole[7 * 8 + c] != 0;
    EXPECT_GT(bottom_row, 0) << "the whole mushroom reaches row 7";
}

TEST(GameArt, ZoneCellsAreTheFieldCellsOnTheZoneGround) {
    for (int v = 0; v < 5; ++v)
        for (int i = 0; i < 64; ++i) {
            const uint8_t field = field_bitmaps[v][i];
            // Only the empty pixels differ between the two versions; every drawn pixel must keep
            // its entry, so a change to a field cell has to be made in its zone cell too.
            EXPECT_EQ(zone_bitmaps[v][i], field == 0 ? 255 : field) << v + 1 << " pixel " << i;
        }
    for (int i = 0; i < 64; ++i)
        EXPECT_EQ(zone_empty_bitmap[i], 255);
}

TEST(GameArt, MosquitoKeepsAnEmptyOuterRing) {
    for (const uint8_t* image : {mosquito_left_image, mosquito_right_image})
        for (int i = 0; i < 8; ++i) {
            // One index walks all four edges; 56 is the start of row 7, and the corners are simply
            // tested twice.
            EXPECT_EQ(image[i], 0);         // row 0
            EXPECT_EQ(image[56 + i], 0);    // row 7
            EXPECT_EQ(image[i * 8], 0);     // column 0
            EXPECT_EQ(image[i * 8 + 7], 0); // column 7
        }
}

// Animation frames that were pasted twice would make a creature stand still.
TEST(GameArt, AnimationFramesDiffer) {
    struct Pair {
        const char* name;
        const uint8_t* a;
        const uint8_t* b;
        int size;
    };
    // All three spider pairs are needed, since 0 differing from 1 and 1 from 2 would still allow 0
    // and 2 to be equal.
    const Pair pairs[] = {
        {"segment right / down", segment_right_image, segment_down_image_a, 64},
        {"spider 0 / 1", spider_images[0], spider_images[1], 128},
        {"spider 1 / 2", spider_images[1], spider_images[2], 128},
        {"spider 0 / 2", spider_images[0], spider_images[2], 128},
        {"bee", bee_images[0], bee_images[1], 64},
        {"dragonfly", dragonfly_images[0], dragonfly_images[1], 128},
        {"beetle", beetle_images[0], beetle_images[1], 64},
        {"earwig", earwig_images[0], earwig_images[1], 128},
        {"worm", worm_images[0], worm_images[1], 128},
    };
    for (const Pair& p : pairs)
        EXPECT_NE(std::vector<uint8_t>(p.a, p.a + p.size), std::vector<uint8_t>(p.b, p.b + p.size))
            << p.name;
    // Starting e at d + 1 compares each pair of digits once and never a digit with itself.
    for (int d = 0; d < 10; ++d)
        for (int e = d + 1; e < 10; ++e)
            EXPECT_NE(pixels(digit_font[d], 8), pixels(digit_font[e], 8)) << d << " and " << e;
}

} // namespace
