// Mosquitos: setting out, the turns at the side edges, sliding out from under the status
// line, the inclusive hit box with its field lift, touching, and a long run.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "game/creatures/mosquito.h"
#include "game/creatures/mosquito_art.h"
#include "game/game_state.h"
#include "machine/testing.h"
#include "platform/sound.h"
#include "platform/timer.h"
#include "platform/video.h"
#include "tests/game/creatures/flyer_stage.h"

namespace {

using flyer_stage::background_colour;
using flyer_stage::pixel;
using flyer_stage::untouched;

// A restored background pixel, 0x77, differs from the marker 0xEE, so an erase shows up here just
// as an image does. The answer only means something while the marker fill is fresh, which is why
// tests that draw in a loop fill the screen again for each case.
bool screen_untouched() {
    for (uint32_t i = 0; i < frame_bytes; ++i) {
        if (screen[i] != untouched) return false;
    }
    return true;
}

class MosquitoTest : public ::testing::Test {
  protected:
    void SetUp() override {
        flyer_stage::prepare();
        // The shared stage does not set these two itself. A leftover release flag would let a
        // reset mosquito set out, and a leftover request count would spoil the exact counts
        // expected below.
        field_up_requests = 0;
        mosquito_release = 0;
    }

    // Puts record i straight into flight, skipping the random start. It returns a reference to the
    // global record, so a second call with the same index overwrites the first mosquito.
    static Mosquito& out_mosquito(int16_t x, int16_t y, bool right, int i = 0) {
        Mosquito& m = mosquitos[i];
        m.active = 1;
        m.x = x;
        m.y = y;
        m.heading_right = right ? 1 : 0;
        return m;
    }
};

TEST_F(MosquitoTest, SetsOutOnlyWhileReleasedAndShowsNothingThatFrame) {
    Mosquito& m = mosquitos[0];
    m.reset();
    // With mosquito_release at 0 a reset record stays idle: update() neither starts it nor queues
    // its tune.
    m.update();
    EXPECT_EQ(m.active, 0);
    EXPECT_EQ(effect_count, 0);

    mosquito_release = 1;
    for (uint16_t seed = 0; seed < 30; ++seed) {
        SCOPED_TRACE(seed);
        random_seed(seed);
        m.reset();
        // Each start adds its tune to the queue, so the count goes back to 0 to measure this start
        // alone.
        effect_count = 0;
        m.update();
        ASSERT_EQ(m.active, 1);
        EXPECT_EQ(m.x % 8, 0);
        EXPECT_GE(m.x, 0);
        EXPECT_LE(m.x, 312);
        EXPECT_EQ(m.y % 8, 0);
        // The start is a random cell at or above the top row: y runs from -192 to 0 in steps of 8,
        // so one that starts at -192 needs 200 moving frames to reach row 8.
        EXPECT_GE(m.y, -192);
        EXPECT_LE(m.y, 0);
        EXPECT_LE(m.heading_right, 1);
        EXPECT_EQ(effect_count, 112); // its drop tune
        EXPECT_EQ(effect_queue[0].frequency, 20);
    }
    EXPECT_TRUE(screen_untouched());
}

TEST_F(MosquitoTest, TurnsAtTheSideEdgesInAFrameOfItsOwn) {
    struct Case {
        int16_t x;
        bool right;
        bool turns;
    };
    // The right edge turns at 311 already, the left edge only at 0. At 312 heading left, or at 0
    // heading right, the mosquito is leaving the edge and simply moves.
    const Case cases[] = {{312, true, true},  {311, true, true}, {310, true, false},
                          {0, false, true},   {1, false, false}, {0, true, false},
                          {312, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "x " << c.x << (c.right ? " right" : " left"));
        std::memset(screen, untouched, frame_bytes);
        Mosquito& m = out_mosquito(c.x, 100, c.right);
        // A shot and the shooter right on it: a turning frame tests neither.
        shot_x = c.x;
        shot_y = 100;
        shot_active = 1;
        player_x = c.x;
        player_y = 100;
        player_hit = 0;
        m.update();
        // This holds in the moving cases too: after the step y is 101, so the shot at y 100 lies
        // one row above the hit box.
        EXPECT_EQ(m.active, 1);
        if (c.turns) {
            EXPECT_EQ(m.heading_right, c.right ? 0 : 1);
            // A turn uses up the whole frame: only the heading changes, and the step, the drawing
            // and both collision tests wait for the next update.
            EXPECT_EQ(m.x, c.x);
            EXPECT_EQ(m.y, 100);
            EXPECT_TRUE(screen_untouched());
            EXPECT_EQ(shot_active, 1);
            EXPECT_EQ(player_hit, 0);
        } else {
            EXPECT_EQ(m.heading_right, c.right ? 1 : 0);
            EXPECT_EQ(m.x, c.x + (c.right ? 1 : -1));
            EXPECT_EQ(m.y, 101);
        }
    }
}

TEST_F(MosquitoTest, BouncesBetweenTheEdgesWithoutLeavingTheScreenSideways) {
    // The trace: 7 steps bring it to x 311 at y -185, a turn costs one frame, 311 steps bring it
    // to x 0 at y 126, and after the second turn 74 more steps reach y 200.
    Mosquito& m = out_mosquito(304, -192, true);
    std::vector<int16_t> turns_at;
    while (m.active) {
        uint8_t heading = m.heading_right;
        m.update();
        ASSERT_GE(m.x, 0);
        ASSERT_LE(m.x, 312);
        if (m.heading_right != heading) turns_at.push_back(m.x);
    }
    // 304 -> 311, turn, 311 -> 0, turn, then right again until the bottom.
    ASSERT_GE(turns_at.size(), 2u);
    EXPECT_EQ(turns_at[0], 311);
    EXPECT_EQ(turns_at[1], 0);
    EXPECT_EQ(m.y, 200);
}

TEST_F(MosquitoTest, DrawsTheImageOnlyOnRowsEightToTheBottom) {
    struct Case {
        int16_t y0;
        bool right;
    };
    // After the step the images start at rows 4, 4, -1, 151 and 195. The first two show only their
    // lower four rows, the third shows nothing, and the last is cut off after row 199.
    for (Case c :
         {Case{3, true}, Case{3, false}, Case{-2, true}, Case{150, false}, Case{194, true}}) {
        SCOPED_TRACE(testing::Message() << "from y " << c.y0);
        std::memset(screen, untouched, frame_bytes);
        Mosquito& m = out_mosquito(100, c.y0, c.right);
        m.update();
        const uint8_t* image = c.right ? mosquito_right_image : mosquito_left_image;
        for (int y = 0; y < screen_height; ++y) {
            for (int x = 0; x < screen_width; ++x) {
                int r = y - m.y, col = x - m.x;
                bool inside = r >= 0 && r < 8 && col >= 0 && col < 8 && y >= 8;
                uint8_t want = untouched;
                // A zero byte in the image is written as background rather than skipped, so the
                // whole 8 by 8 box changes and everything outside it must keep the marker.
                if (inside) want = image[r * 8 + col] != 0 ? image[r * 8 + col] : background_colour;
                ASSERT_EQ(pixel(x, y), want) << "(" << x << ", " << y << ")";
            }
        }
    }
}

TEST_F(MosquitoTest, TheImagesKeepTheirTransparentRingAndMirrorEachOther) {
    for (int r = 0; r < 8; ++r) {
        for (int c = 0; c < 8; ++c) {
            EXPECT_EQ(mosquito_right_image[r * 8 + c], mosquito_left_image[r * 8 + 7 - c]);
            // The empty ring is what erases the old image. A step moves one pixel sideways and one
            // down, so the old inner 6 by 6 pixels always lie inside the new box, where they are
            // overwritten by image or background.
            if (r == 0 || r == 7 || c == 0 || c == 7) {
                EXPECT_EQ(mosquito_left_image[r * 8 + c], 0);
            }
        }
    }
}

TEST_F(MosquitoTest, RetiresAtRowTwoHundred) {
    Mosquito& m = out_mosquito(100, 199, false);
    m.update();
    EXPECT_EQ(m.y, 200);
    EXPECT_EQ(m.active, 1);
    EXPECT_TRUE(screen_untouched()); // every row of the image lies below the screen
    m.update();
    // The row test comes before the move: the second update finds y at 200 and retires the
    // mosquito, leaving x at 99.
    EXPECT_EQ(m.active, 0);
    EXPECT_EQ(m.x, 99);
    EXPECT_TRUE(screen_untouched());
}

TEST_F(MosquitoTest, HitBoxIsInclusiveAndEachHitLiftsTheFieldOnce) {
    struct Case {
        int16_t dx, dy;
        bool hit;
    };
    // Offsets are measured from the place after the step. Both 0 and 7 hit on each axis, so the
    // box is exactly the 8 by 8 image, its empty ring included.
    const Case cases[] = {{0, 0, true},   {7, 7, true},  {7, 0, true},   {0, 7, true},
                          {-1, 0, false}, {8, 0, false}, {0, -1, false}, {0, 8, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "shot at +" << c.dx << ", +" << c.dy);
        std::memset(screen, untouched, frame_bytes);
        score = 0;
        extra_man_points = 0;
        field_up_requests = 0;
        effect_count = 0;
        Mosquito& m = out_mosquito(99, 99, true); // steps to (100, 100)
        shot_x = int16_t(100 + c.dx);
        shot_y = int16_t(100 + c.dy);
        shot_active = 1;
        m.update();
        EXPECT_EQ(m.active, c.hit ? 0 : 1);
        EXPECT_EQ(shot_active, c.hit ? 0 : 1);
        EXPECT_EQ(score, c.hit ? 1000u : 0u);
        EXPECT_EQ(extra_man_points, c.hit ? 1000u : 0u);
        // Only a hit asks for the field to be lifted; a mosquito that leaves at the bottom must
        // not be mistaken for one.
        EXPECT_EQ(field_up_requests, c.hit ? 1 : 0);
        EXPECT_EQ(effect_count, c.hit ? 50 : 0);
        if (c.hit) {
            // Nine rows: the image and the row under it.
            for (int y = 100; y <= 108; ++y) {
                for (int x = 100; x < 108; ++x)
                    ASSERT_EQ(pixel(x, y), background_colour);
            }
        }
    }
}

TEST_F(MosquitoTest, TwoShotInOneFrameAskForTwoLifts) {
    mosquito_count = 2;
    out_mosquito(49, 99, true, 0);
    out_mosquito(201, 119, false, 1);
    field_up_requests = 0;
    // shot_active is still 0 here, so the hits rest on the shot's position alone. The mosquitos
    // step to (50, 100) and (200, 120), and the requests must add up rather than act as a flag.
    shot_x = 52;
    shot_y = 103;
    mosquitos[0].update();
    shot_x = 202;
    shot_y = 121;
    mosquitos[1].update();
    EXPECT_EQ(field_up_requests, 2);
    EXPECT_EQ(score, 2000u);
}

TEST_F(MosquitoTest, RemovalUnderTheStatusLineKeepsToRowEight) {
    Mosquito& m = out_mosquito(50, 2, true); // steps to (51, 3)
    shot_x = 53;
    shot_y = 8;
    m.update();
    ASSERT_EQ(m.active, 0);
    // The removal would cover rows 3 to 11, the image and the row under it. Rows 3 to 7 belong to
    // the status line and are skipped, so only 8 to 11 are restored.
    for (int y = 0; y < 8; ++y) {
        for (int x = 51; x < 59; ++x)
            EXPECT_EQ(pixel(x, y), untouched);
    }
    for (int y = 8; y <= 11; ++y) {
        for (int x = 51; x < 59; ++x)
            EXPECT_EQ(pixel(x, y), background_colour);
    }
}

TEST_F(MosquitoTest, TouchesTheShooterInsideItsBox) {
    struct Case {
        int16_t dx, dy;
        bool touch;
    };
    // A touch needs a distance below 7 on both axes, one pixel tighter than the shot's box. For dx
    // 6 the mosquito starts at (157, 169) and lands on (156, 170).
    const Case cases[] = {{-7, 0, false}, {-6, 0, true}, {6, 0, true}, {7, 0, false},
                          {0, -7, false}, {0, -6, true}, {0, 6, true}, {0, 7, false}};
    player_x = 150;
    player_y = 170;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "at player +" << c.dx << ", +" << c.dy);
        player_hit = 0;
        // Drifting left it reaches the wanted place in this step.
        out_mosquito(int16_t(151 + c.dx), int16_t(169 + c.dy), false).update();
        EXPECT_EQ(player_hit, c.touch ? 1 : 0);
    }
}

// The step that shoots a mosquito ends there: one shot while it touches the shooter
// takes no man.
TEST_F(MosquitoTest, AShotMosquitoDoesNotTouchTheShooterInThatStep) {
    player_x = 150;
    player_y = 170;
    for (bool shot : {false, true}) {
        SCOPED_TRACE(shot);
        player_hit = 0;
        Mosquito& m = out_mosquito(149, 169, true); // steps onto the shooter
        shot_x = shot ? 152 : no_shot;
        shot_y = 172;
        shot_active = shot ? 1 : 0;
        m.update();
        EXPECT_EQ(m.active, shot ? 0 : 1);
        EXPECT_EQ(player_hit, shot ? 0 : 1);
    }
}

TEST_F(MosquitoTest, ManyMosquitosOverManyFramesStayInRange) {
    mosquito_count = 21;
    for (int i = 0; i < mosquito_count; ++i)
        mosquitos[i].reset();
    // The fixed seed makes every run repeat the same shots, so a failure can be reproduced.
    std::mt19937 rng(11);
    int shot_down = 0;
    for (int frame = 0; frame < 20000; ++frame) {
        // Release alternates in blocks of 500 frames, so the run covers both mosquitos setting out
        // again and records that have to stay idle.
        mosquito_release = (frame / 500) % 2 == 0;
        shot_x = int16_t(rng() % 320);
        shot_y = int16_t(8 + rng() % 192);
        for (int i = 0; i < mosquito_count; ++i) {
            Mosquito& m = mosquitos[i];
            uint8_t was_active = m.active;
            int16_t before = field_up_requests;
            m.update();
            // Being shot and leaving at the bottom both clear active; the raised request count
            // tells them apart. It is read just before each update because the other mosquitos
            // raise the same counter.
            if (was_active && !m.active && field_up_requests == before + 1) ++shot_down;
            if (!m.active) continue;
            ASSERT_GE(m.x, 0);
            ASSERT_LE(m.x, 312);
            ASSERT_GE(m.y, -192);
            ASSERT_LE(m.y, 200);
        }
    }
    // A hit that asked for two lifts would not be counted in shot_down, so this equality also
    // catches double requests.
    EXPECT_EQ(field_up_requests, shot_down);
    EXPECT_GT(shot_down, 0);
}

} // namespace
