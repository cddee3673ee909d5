// Bees: setting out, the two hits, the falling whistle, the rows they draw and restore at
// both ends of the screen, planting, the animation, touching, and a long run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "game/creatures/bee.h"
#include "game/creatures/bee_art.h"
#include "game/game_state.h"
#include "game/playfield.h"
#include "machine/testing.h"
#include "platform/sound.h"
#include "platform/timer.h"
#include "platform/video.h"
#include "tests/game/creatures/flyer_stage.h"

namespace {

using flyer_stage::background_colour;
using flyer_stage::pixel;
using flyer_stage::untouched;

// Bees are kept from setting out by default, so a test sees only the bee it placed; tests that
// need fresh starts set bee_release to 1 themselves.
class BeeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        flyer_stage::prepare();
        bee_release = 0;
    }

    // Resets the bee before placing it, so nothing such as its picture or timer carries over from
    // an earlier case. The reference points into the shared bees array: a second call with the
    // same i reuses the same bee.
    static Bee& falling_bee(int16_t x, int16_t y, uint8_t hits = 2, int i = 0) {
        Bee& b = bees[i];
        b.reset();
        b.active = 1;
        b.x = x;
        b.y = y;
        b.hits_left = hits;
        return b;
    }

    // Every pixel outside rows y0..y1 of columns x..x+7 is still untouched.
    static void expect_only_touched(int x, int y0, int y1) {
        // Works only if the screen was filled with the untouched value before the step under test.
        // The first stray pixel ends this helper, though not the test that called it. With y1
        // below y0 no pixel counts as inside, so the whole screen must be untouched.
        for (int y = 0; y < screen_height; ++y) {
            for (int col = 0; col < screen_width; ++col) {
                bool inside = col >= x && col < x + 8 && y >= y0 && y <= y1;
                if (!inside) {
                    ASSERT_EQ(pixel(col, y), untouched) << "(" << col << ", " << y << ")";
                }
            }
        }
    }
};

TEST_F(BeeTest, SetsOutOnlyWhileReleasedAndFallsInTheSameFrame) {
    Bee& b = bees[0];
    b.reset();
    b.update();
    EXPECT_EQ(b.active, 0);

    bee_release = 1;
    for (uint16_t seed = 0; seed < 30; ++seed) {
        SCOPED_TRACE(seed);
        random_seed(seed);
        b.reset();
        // Cleared so that the 2 expected below must come from setting out and not from the reset.
        b.hits_left = 0;
        b.update();
        ASSERT_EQ(b.active, 1);
        EXPECT_EQ(b.hits_left, 2);
        EXPECT_EQ(b.x % 8, 0);
        EXPECT_GE(b.x, 0);
        // 312 is 39 * 8, the last column where a bee 8 wide still fits on a screen 320 wide.
        EXPECT_LE(b.x, 312);
        // The start row was 0 or a multiple of 8 above the screen, and the first fall step
        // was taken at once.
        EXPECT_EQ((b.y - 1) % 8, 0);
        // Start rows run from -192 to 0 and one step is already added, which gives -191 to 1.
        EXPECT_GE(b.y, -191);
        EXPECT_LE(b.y, 1);
        EXPECT_EQ(b.frame_timer, 7);
    }
}

TEST_F(BeeTest, TakesTwoHitsAndOnlyTheSecondScores) {
    Bee& b = falling_bee(100, 100);
    // Placed exactly where the bee lands after its step, so a touch is certain whenever the touch
    // test runs. That is what gives the later check for no touch its meaning.
    player_x = 100; // the shooter right under it
    player_y = 101;
    shot_x = 103;
    shot_y = 103;
    shot_active = 1;
    b.update();
    EXPECT_EQ(b.hits_left, 1);
    EXPECT_EQ(b.active, 1);
    EXPECT_EQ(shot_active, 0);
    EXPECT_EQ(score, 0u);
    EXPECT_EQ(b.y, 101); // same speed after the first hit
    // A plain fall from row 100 queues one effect too, so the hit does not raise the count.
    EXPECT_EQ(effect_count, 1);
    EXPECT_EQ(player_hit, 1);

    // The screen, the touch flag and the effect count are cleared so that what follows shows the
    // second update alone.
    std::memset(screen, untouched, frame_bytes);
    player_hit = 0;
    effect_count = 0;
    // The bee has moved to row 101, so 104 keeps the shot at the same +3 inside it.
    shot_y = 104;
    shot_active = 1;
    b.update();
    EXPECT_EQ(b.active, 0);
    EXPECT_EQ(shot_active, 0);
    EXPECT_EQ(score, 300u);
    EXPECT_EQ(extra_man_points, 300u);
    // The killing update does not take the fall step, so the rows restored below are 101 to 108,
    // where the bee was last drawn.
    EXPECT_EQ(b.y, 101);
    EXPECT_EQ(effect_count, 0); // no sound for the kill
    EXPECT_EQ(player_hit, 0);   // and no touch test
    for (int y = 101; y <= 108; ++y) {
        for (int x = 100; x < 108; ++x)
            EXPECT_EQ(pixel(x, y), background_colour);
    }
    expect_only_touched(100, 101, 108);
}

TEST_F(BeeTest, HitBoxIsStrictOnEverySide) {
    struct Case {
        int16_t dx, dy;
        bool hit;
    };
    // Offsets 1 to 6 hit and 0 and 7 miss, in both directions. They are measured from row 100,
    // before the step: from row 101 a shot at +7 would be only 6 away and would hit.
    const Case cases[] = {{0, 3, false}, {1, 3, true}, {6, 3, true}, {7, 3, false},
                          {3, 0, false}, {3, 1, true}, {3, 6, true}, {3, 7, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "shot at +" << c.dx << ", +" << c.dy);
        Bee& b = falling_bee(100, 100);
        shot_x = int16_t(100 + c.dx);
        shot_y = int16_t(100 + c.dy);
        shot_active = 1;
        b.update();
        EXPECT_EQ(b.hits_left, c.hit ? 1 : 2);
        EXPECT_EQ(shot_active, c.hit ? 0 : 1);
    }
}

TEST_F(BeeTest, WhistleFallsFrom1642HzAsItComesIntoView) {
    struct Case {
        int16_t y0;
        bool note;
        uint16_t hz;
    };
    // The row is the one before the step, and the pitch is 1642 - 8 * y0: row 100 gives 842 and
    // row 200 gives 42. At 201 the bee is retired instead of falling, so there is no note.
    const Case cases[] = {{-8, false, 0},  {-1, false, 0},  {0, true, 1642}, {100, true, 842},
                          {199, true, 50}, {200, true, 42}, {201, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y0);
        effect_count = 0;
        Bee& b = falling_bee(40, c.y0);
        b.update();
        // Fatal on purpose, because with nothing queued the entry read below would be left over
        // from an earlier case.
        ASSERT_EQ(effect_count, c.note ? 1 : 0);
        if (c.note) {
            EXPECT_EQ(effect_queue[0].frequency, c.hz);
            EXPECT_EQ(effect_queue[0].duration, 1);
        }
    }
}

TEST_F(BeeTest, NeverDrawsOnTheStatusLineOrBelowTheScreen) {
    // From y 0 only the image's bottom row shows, on row 8.
    Bee& b = falling_bee(40, 0);
    b.update();
    ASSERT_EQ(b.y, 1);
    for (int x = 40; x < 48; ++x) {
        uint8_t p = b.image[7 * 8 + (x - 40)];
        EXPECT_EQ(pixel(x, 8), p != 0 ? p : background_colour);
    }
    expect_only_touched(40, 8, 8);

    // The step to 200 only restores row 199; the step to 201 touches nothing, and the
    // next one retires the bee.
    std::memset(screen, untouched, frame_bytes);
    // This is bees[0] again, so b and low name the same bee and b must not be used as the old one
    // from here on.
    Bee& low = falling_bee(40, 199);
    low.update();
    ASSERT_EQ(low.y, 200);
    for (int x = 40; x < 48; ++x)
        EXPECT_EQ(pixel(x, 199), background_colour);
    expect_only_touched(40, 199, 199);
    std::memset(screen, untouched, frame_bytes);
    // Row 200, which this step leaves, is already below the screen, so there is nothing to
    // restore.
    low.update();
    ASSERT_EQ(low.y, 201);
    EXPECT_EQ(low.active, 1);
    low.update();
    EXPECT_EQ(low.active, 0);
    EXPECT_EQ(low.y, 201);
    // The screen was last cleared before the step to 201, so this covers both that step and the
    // retiring update.
    expect_only_touched(0, 1, 0); // an empty range: no pixel at all
}

TEST_F(BeeTest, ADrawnStepPaintsTheImageAndRestoresTheRowAbove) {
    Bee& b = falling_bee(64, 99);
    b.update();
    ASSERT_EQ(b.y, 100);
    for (int r = 0; r < 8; ++r) {
        for (int c = 0; c < 8; ++c) {
            // Zeros in the image are painted as background, not skipped, which also wipes what the
            // previous picture left in the box.
            uint8_t p = b.image[r * 8 + c];
            ASSERT_EQ(pixel(64 + c, 100 + r), p != 0 ? p : background_colour);
        }
    }
    for (int x = 64; x < 72; ++x)
        EXPECT_EQ(pixel(x, 99), background_colour);
    expect_only_touched(64, 99, 107);
}

TEST_F(BeeTest, AKillUnderTheStatusLineRestoresOnlyFromRowEight) {
    // With one hit left the first shot kills. The bee covers rows 3 to 10, and since rows 3 to 7
    // belong to the status line only 8 to 10 may be restored.
    Bee& b = falling_bee(100, 3, 1);
    shot_x = 103;
    shot_y = 8;
    b.update();
    ASSERT_EQ(b.active, 0);
    for (int y = 8; y <= 10; ++y) {
        for (int x = 100; x < 108; ++x)
            EXPECT_EQ(pixel(x, y), background_colour);
    }
    expect_only_touched(100, 8, 10);
}

TEST_F(BeeTest, ThePictureChangesEveryNineFrames) {
    Bee& b = falling_bee(0, 20);
    const uint8_t* shown = b.image;
    ASSERT_EQ(shown, bee_images[0]);
    std::vector<int> changes;
    for (int frame = 1; frame <= 30; ++frame) {
        b.update();
        // Compares with the picture of the frame before, so each change is recorded once, in the
        // frame where it happens.
        if (b.image != shown) changes.push_back(frame);
        shown = b.image;
    }
    EXPECT_EQ(changes, (std::vector<int>{9, 18, 27}));
}

TEST_F(BeeTest, PlantsWholeMushroomsOnlyInRowsOneToTwentyThree) {
    // Left on for the whole run, so the bee sets out again after each fall and many falls are
    // sampled.
    bee_release = 1;
    Bee& b = bees[0];
    b.reset();
    int planted = 0;
    // Both start outside any possible row, so the first planting replaces them; with no planting
    // at all the range checks at the end fail.
    int16_t lowest = 1000, highest = -1000;
    for (int frame = 0; frame < 40000; ++frame) {
        redraw_count = 0;
        b.update();
        if (redraw_count == 0) continue;
        ASSERT_EQ(redraw_count, 1);
        // Entries are counted from 1, so the first one lies at index 1 and not 0.
        const RedrawEntry& e = redraw_list[1];
        EXPECT_EQ(e.value, 4);
        EXPECT_EQ(e.column, b.x / 8);
        EXPECT_EQ(e.row, b.y / 8); // the row that holds its top edge
        ASSERT_GE(b.y, 8);
        ASSERT_LE(b.y, 191);
        lowest = std::min(lowest, b.y);
        highest = std::max(highest, b.y);
        ++planted;
    }
    // About one frame in forty plants: over these falls both ends of the range are met.
    EXPECT_GT(planted, 300);
    // Planting is random, so the ends of the allowed range, 8 and 191, need only be approached to
    // within a few rows.
    EXPECT_LE(lowest, 12);
    EXPECT_GE(highest, 186);
}

TEST_F(BeeTest, TouchesTheShooterInsideItsBox) {
    struct Case {
        int16_t dx, dy;
        bool touch;
    };
    const Case cases[] = {{-7, 0, false}, {-6, 0, true}, {6, 0, true}, {7, 0, false},
                          {0, -7, false}, {0, -6, true}, {0, 6, true}, {0, 7, false}};
    player_x = 160;
    player_y = 170;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "at player +" << c.dx << ", +" << c.dy);
        player_hit = 0;
        // Starting at 169 + dy, the step brings the bee to exactly dy from the player's row 170.
        // The touch is therefore judged after the fall, whereas the shot is judged before it.
        falling_bee(int16_t(160 + c.dx), int16_t(169 + c.dy)).update(); // steps down one
        EXPECT_EQ(player_hit, c.touch ? 1 : 0);
    }
}

TEST_F(BeeTest, ManyBeesOverManyFramesStayInRange) {
    bee_count = 21;
    for (int i = 0; i < bee_count; ++i)
        bees[i].reset();
    // A fixed seed gives the same shot positions on every run, so a failure can be repeated.
    std::mt19937 rng(5);
    int kills = 0;
    for (int frame = 0; frame < 20000; ++frame) {
        // Release is off for 700 frames and then on for 1400, over and over, so the run covers
        // waiting, setting out and falling on after release has ended.
        bee_release = (frame / 700) % 3 != 0;
        shot_x = int16_t(rng() % 320);
        shot_y = int16_t(8 + rng() % 192);
        effect_count = 0;
        redraw_count = 0;
        for (int i = 0; i < bee_count; ++i) {
            Bee& b = bees[i];
            uint32_t before = score;
            b.update();
            // The score is read anew for each bee, so kills by several bees in one frame are
            // counted separately.
            kills += score != before;
            ASSERT_TRUE(b.image == bee_images[0] || b.image == bee_images[1]);
            ASSERT_GE(b.frame_timer, 0);
            ASSERT_LE(b.frame_timer, 8);
            // The position and hit limits below are promised only for a bee in flight; the picture
            // and timer limits above hold for a waiting one too.
            if (!b.active) continue;
            ASSERT_EQ(b.x % 8, 0);
            ASSERT_GE(b.x, 0);
            ASSERT_LE(b.x, 312);
            ASSERT_GE(b.y, -191);
            ASSERT_LE(b.y, 201);
            ASSERT_GE(b.hits_left, 1);
            ASSERT_LE(b.hits_left, 2);
        }
        for (int i = 1; i <= redraw_count; ++i) {
            ASSERT_GE(redraw_list[i].column, 0);
            ASSERT_LT(redraw_list[i].column, grid_columns);
            ASSERT_GE(redraw_list[i].row, 1);
            ASSERT_LE(redraw_list[i].row, 23);
        }
    }
    EXPECT_EQ(score, 300u * uint32_t(kills));
    // Without any kill the score check above would pass as 0 equal to 0.
    EXPECT_GT(kills, 0);
}

} // namespace
