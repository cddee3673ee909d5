// Beetles: the five-leg walk with its random turn and climb, hardening, hits and touches.
#include "game/creatures/beetle.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "game/creatures/beetle_art.h"
#include "tests/game/creatures/walker_stage.h"

namespace {

using namespace walker_stage;

class BeetleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        prepare();
        beetle.reset();
    }
    Beetle& beetle = beetles[0];

    // A beetle already out, on a given leg.
    void place(int16_t from_left, int16_t leg, int16_t x, int16_t y) {
        beetle.active = 1;
        beetle.from_left = from_left;
        beetle.leg = leg;
        beetle.x = x;
        beetle.y = y;
        beetle.frame_timer = 0;
        beetle.image = beetle_images[from_left == 1 ? 0 : 2];
    }
};

struct Step {
    int16_t leg, x, y, frame_timer;
    uint8_t active;
};

std::vector<Step> walk(Beetle& b) {
    std::vector<Step> steps;
    do {
        b.update();
        steps.push_back({b.leg, b.x, b.y, b.frame_timer, b.active});
    } while (b.active != 0 && steps.size() < 5000);
    return steps;
}

TEST_F(BeetleTest, WaitsForItsCounterBeforeComingOut) {
    beetle.timer->value = beetle_wait_ticks - 1;
    random_seed(99);
    beetle.update();
    EXPECT_EQ(beetle.active, 0);
    int16_t next = random_next();
    random_seed(99);
    EXPECT_EQ(next, random_next()) << "no number was drawn";
    EXPECT_TRUE(untouched(0, 0, screen_width, screen_height));
    EXPECT_EQ(loop_count, 0);

    beetle.timer->value = beetle_wait_ticks;
    beetle.update();
    EXPECT_EQ(beetle.active, 1);
    EXPECT_EQ(beetle.y, 120);
    EXPECT_EQ(loop_tune(), reference_loop(tune_beetle_loop));
}

// Every walk, from many seeds: the shape of each leg, the turn off the bottom row on a
// multiple of 8, the climb stopping on row 136, 128 or 120 in about the proportions
// 1/3, 2/9, 4/9, and random numbers drawn only when the tests before them hold.
TEST_F(BeetleTest, WalksTheFiveLegsAndTurnsOnlyWhereTheWalkAllows) {
    const Tune march = reference_loop(tune_march);
    const Tune beetle_loop = reference_loop(tune_beetle_loop);
    std::map<int, int> climb_stops;
    std::map<int, int> turn_columns[2];
    int walks[2] = {0, 0};

    for (uint16_t seed = 1; seed <= 400; ++seed) {
        SCOPED_TRACE(seed);
        beetle.timer->value = beetle_wait_ticks;
        random_seed(seed);
        std::vector<Step> steps = walk(beetle);
        ASSERT_EQ(steps.back().active, 0);
        const bool left = beetle.from_left == 1;
        const int dir = left ? 1 : -1;
        ++walks[left];

        const Step& first = steps.front();
        EXPECT_EQ(first.y, 120);
        if (left) {
            EXPECT_TRUE(first.x <= -7 && first.x >= -319 && (first.x + 7) % 8 == 0) << first.x;
        } else {
            EXPECT_TRUE(first.x >= 319 && first.x <= 631 && (first.x - 319) % 8 == 0) << first.x;
        }

        int draws = 2; // the side and the column
        Step before{0, int16_t(first.x - dir), 120, 0, 1};
        for (size_t i = 0; i < steps.size(); ++i) {
            const Step& s = steps[i];
            const int16_t timer_before = int16_t((s.frame_timer + 7) % 8);
            switch (before.leg) {
            case 0:
                EXPECT_EQ(s.y, 120);
                EXPECT_EQ(s.x, before.x + dir);
                break;
            case 1:
                EXPECT_EQ(s.x, left ? 0 : 312);
                EXPECT_EQ(s.y, before.y + 1);
                break;
            case 2:
                EXPECT_EQ(s.y, 192);
                EXPECT_EQ(s.x, before.x + dir);
                if (left ? (s.x != 312 && timer_before == 7 && s.x > 159)
                         : (s.x != 0 && timer_before == 7))
                    ++draws;
                break;
            case 3:
                EXPECT_EQ(s.x, before.x);
                EXPECT_EQ(s.y, before.y - 1);
                if (timer_before == 7 && s.y <= 136 && s.y != 120) ++draws;
                break;
            default:
                EXPECT_EQ(s.y, before.y);
                EXPECT_EQ(s.x, before.x + dir);
                break;
            }
            if (s.leg != before.leg) {
                EXPECT_EQ(s.leg, before.leg + 1);
                EXPECT_EQ(s.frame_timer, 0) << "legs change on the eighth frame";
                if (before.leg == 2) {
                    EXPECT_EQ(s.x % 8, 0);
                    EXPECT_TRUE(left ? s.x >= 160 && s.x <= 312 : s.x >= 0 && s.x <= 152) << s.x;
                    ++turn_columns[left][s.x];
                }
                if (before.leg == 3) ++climb_stops[s.y];
            }
            before = s;
        }
        EXPECT_EQ(steps.back().x, left ? 320 : -8);
        EXPECT_EQ(steps.back().leg, 4);
        EXPECT_EQ(beetle.timer->value, 0);
        EXPECT_EQ(loop_tune(), march);

        // The generator has moved on by exactly the numbers the walk was entitled to.
        int16_t next = random_next();
        random_seed(seed);
        for (int i = 0; i < draws; ++i)
            random_next();
        EXPECT_EQ(random_next(), next);

        // The next walk starts the beetle loop again.
        loop_count = 0;
        beetle.timer->value = beetle_wait_ticks;
        random_seed(uint16_t(seed + 1000));
        beetle.update();
        EXPECT_EQ(loop_tune(), beetle_loop);
        beetle.reset();
    }

    EXPECT_GT(walks[0], 150);
    EXPECT_GT(walks[1], 150);
    ASSERT_EQ(climb_stops.size(), 3u);
    const double total = 400.0;
    EXPECT_NEAR(climb_stops[136] / total, 1.0 / 3, 0.07);
    EXPECT_NEAR(climb_stops[128] / total, 2.0 / 9, 0.07);
    EXPECT_NEAR(climb_stops[120] / total, 4.0 / 9, 0.07);
    // Turns happen all along the allowed stretch, and at the far end when forced.
    EXPECT_GT(turn_columns[1].size(), 10u);
    EXPECT_GT(turn_columns[0].size(), 10u);
    EXPECT_GT(turn_columns[1][312], 0);
    EXPECT_GT(turn_columns[0][0], 0);
}

TEST_F(BeetleTest, WipesTheLineItLeavesAndDrawsItself) {
    struct Case {
        int16_t from_left, leg, x, y;
        int strip_x, strip_y, strip_w, strip_h; // the line copied back
    } cases[] = {
        {1, 1, 0, 150, 0, 150, 8, 1},     // down: top row
        {1, 2, 100, 192, 100, 192, 1, 8}, // right along the bottom: left column
        {0, 2, 100, 192, 107, 192, 1, 8}, // left along the bottom: right column
        {1, 3, 200, 170, 200, 177, 8, 1}, // up: bottom row
        {0, 4, 50, 128, 57, 128, 1, 8},   // out to the left: right column
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "leg " << c.leg << " from_left " << c.from_left);
        prepare();
        place(c.from_left, c.leg, c.x, c.y);
        beetle.update();
        EXPECT_TRUE(restored(c.strip_x, c.strip_y, c.strip_w, c.strip_h));
        for (int col = 0; col < 8; ++col)
            EXPECT_TRUE(shows(beetle.image, 8, col, beetle.x + col, beetle.y, 8)) << col;
    }
}

TEST_F(BeetleTest, ChangesItsPictureEveryEightFramesKeepingItsFacing) {
    for (int16_t from_left : {1, 0}) {
        prepare();
        place(from_left, 2, 150, 192);
        const uint8_t* first = beetle_images[from_left == 1 ? 0 : 2];
        const uint8_t* second = beetle_images[from_left == 1 ? 1 : 3];
        std::vector<const uint8_t*> seen;
        for (int frame = 0; frame < 17; ++frame) {
            beetle.update();
            seen.push_back(beetle.image);
        }
        // The picture a frame ends with is the one the next frame draws.
        for (int frame = 0; frame < 17; ++frame) {
            const uint8_t* want = frame < 7 ? first : frame < 15 ? second : first;
            EXPECT_EQ(seen[frame], want) << "frame " << frame << " from_left " << from_left;
        }
    }
}

// A mushroom of any value under the beetle's centre is entered as hardened, every frame
// the centre is over it, whatever the cell holds already.
TEST_F(BeetleTest, HardensEveryMushroomUnderItsCentre) {
    for (uint8_t value : {1, 2, 3, 4, 5}) {
        SCOPED_TRACE(int(value));
        prepare();
        grid_cell(0, 16) = value;
        place(1, 1, 0, 120); // going down the left edge
        int frames_over = 0;
        for (int frame = 0; frame < 20; ++frame) {
            int16_t before = redraw_count;
            beetle.update();
            bool centre_over = (beetle.y + 4) / 8 == 16;
            frames_over += centre_over;
            ASSERT_EQ(redraw_count, before + (centre_over ? 1 : 0)) << "y " << beetle.y;
            if (centre_over) {
                const RedrawEntry& e = redraw_list[redraw_count];
                EXPECT_EQ(e.column, 0);
                EXPECT_EQ(e.row, 16);
                EXPECT_EQ(e.value, 5);
            }
        }
        EXPECT_EQ(frames_over, 8);
        Playfield::draw_redraw_list();
        EXPECT_EQ(grid_cell(0, 16), 5);
    }
}

TEST_F(BeetleTest, HardensNothingWhileItsLeftEdgeIsOffTheScreen) {
    grid_cell(0, 15) = 3;
    place(1, 0, -5, 120);
    for (int frame = 0; frame < 4; ++frame)
        beetle.update(); // x -4 .. -1
    EXPECT_EQ(redraw_count, 0);
    beetle.update(); // x 0
    ASSERT_EQ(redraw_count, 1);
    EXPECT_EQ(redraw_list[1].column, 0);
    EXPECT_EQ(redraw_list[1].row, 15);
}

TEST_F(BeetleTest, ShotInsideItsInclusiveBoxKillsItFor500Points) {
    // The beetle ends its move at (101, 192).
    struct Case {
        int16_t shot_x, shot_y;
        bool hit;
    } cases[] = {
        {101, 192, true},  {108, 199, true},  {104, 195, true},  {100, 195, false},
        {109, 195, false}, {104, 191, false}, {104, 200, false},
    };
    const Tune march = reference_loop(tune_march);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.shot_x << "," << c.shot_y);
        prepare();
        loop_count = 0;
        place(1, 2, 100, 192);
        beetle.timer->value = 1234;
        shot_x = c.shot_x;
        shot_y = c.shot_y;
        shot_active = 1;
        score = 65400; // the award carries into the upper 16 bits
        extra_man_points = 100;
        beetle.update();
        if (c.hit) {
            EXPECT_EQ(beetle.active, 0);
            EXPECT_EQ(shot_active, 0);
            EXPECT_EQ(score, 65900u);
            EXPECT_EQ(extra_man_points, 600);
            EXPECT_EQ(beetle.timer->value, 0);
            EXPECT_EQ(effect_count, 150);
            EXPECT_EQ(loop_tune(), march);
            EXPECT_TRUE(restored(101, 192, 8, 8));
        } else {
            EXPECT_EQ(beetle.active, 1);
            EXPECT_EQ(shot_active, 1);
            EXPECT_EQ(score, 65400u);
            EXPECT_EQ(effect_count, 0);
            EXPECT_EQ(beetle.timer->value, 1234);
        }
    }
}

// 500 in shot_x means no shot on the screen: a beetle still beyond the right edge,
// around column 500, is not hit by a shot that has just been spent on a mushroom.
TEST_F(BeetleTest, NoShotMarkDoesNotHitABeetleOffTheRightEdge) {
    place(0, 0, 498, 120);
    shot_x = no_shot;
    shot_y = 122; // left where the last shot stopped
    beetle.update();
    EXPECT_EQ(beetle.active, 1);
    EXPECT_EQ(score, 0u);
}

TEST_F(BeetleTest, TouchingThePlayerSetsPlayerHitInsideAStrictBox) {
    // The beetle crawls to (101, 192).
    struct Case {
        int16_t player_x, player_y;
        bool hit;
    } cases[] = {
        {101, 192, true}, {95, 192, true},   {107, 192, true},  {101, 186, true},
        {94, 192, false}, {108, 192, false}, {101, 185, false}, {101, 199, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.player_x << "," << c.player_y);
        prepare();
        place(1, 2, 100, 192);
        player_x = c.player_x;
        player_y = c.player_y;
        beetle.update();
        EXPECT_EQ(player_hit, c.hit ? 1 : 0);
    }
}

// The frame it is shot in still runs the mushroom and player tests: shot while
// overlapping the shooter, it kills the shooter too.
TEST_F(BeetleTest, ShotWhileOverlappingThePlayerStillKillsThePlayer) {
    grid_cell(13, 24) = 2;
    place(1, 2, 100, 192);
    player_x = 103;
    player_y = 192;
    shot_x = 104;
    shot_y = 193;
    shot_active = 1;
    beetle.update();
    EXPECT_EQ(beetle.active, 0);
    EXPECT_EQ(score, 500u);
    EXPECT_EQ(player_hit, 1);
    ASSERT_EQ(redraw_count, 1);
    EXPECT_EQ(redraw_list[1].column, 13);
    EXPECT_EQ(redraw_list[1].row, 24);
    EXPECT_EQ(redraw_list[1].value, 5);
}

// Hit while partly beyond a side edge, only its on-screen columns are copied back: the
// pixels a naive copy would reach on the neighbouring rows stay as they were.
TEST_F(BeetleTest, HitAtAnEdgeRestoresOnlyItsColumnsOnTheScreen) {
    struct Case {
        int16_t from_left, start_x, shot_x;
        int on_x, on_w; // its columns on the screen after the move
    } cases[] = {
        {1, -5, 3, 0, 4},      // at x -4
        {0, 315, 315, 314, 6}, // at x 314
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start_x);
        prepare();
        place(c.from_left, 0, c.start_x, 120);
        shot_x = c.shot_x;
        shot_y = 124;
        shot_active = 1;
        beetle.update();
        ASSERT_EQ(beetle.active, 0);
        EXPECT_TRUE(restored(c.on_x, 120, c.on_w, 8));
        EXPECT_TRUE(untouched(0, 119, screen_width, 1));
        EXPECT_TRUE(untouched(0, 128, screen_width, 1));
        int off_x = c.on_x == 0 ? c.on_w : 0;
        EXPECT_TRUE(untouched(off_x, 120, screen_width - c.on_w, 8));
    }
}

} // namespace
