// Dragonflies: starting a dive, the movement of each step and the step timing, leaving at
// the bottom, the shifted hit box, touching, clipping at every edge, and a long run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <vector>

#include "game/creatures/dragonfly.h"
#include "game/creatures/dragonfly_art.h"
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

// Each test puts dragonflies straight into the shared dragonflies array and sets the shot, player
// and score globals by hand, then calls update() and reads the same globals back. Nothing is
// returned, so a value left over from an earlier case can decide a later one; looping tests
// therefore set again what their checks depend on.
class DragonflyTest : public ::testing::Test {
  protected:
    void SetUp() override {
        flyer_stage::prepare();
        // Tests compare this counter with exact totals, so it has to begin at zero. With
        // dragonfly_release also at zero, an idle dragonfly stays idle until a test allows a dive.
        field_down_requests = 0;
        dragonfly_release = 0;
    }

    // Sets up slot i in the middle of a dive, at the first frame of a step with the whole
    // step_length still to run. The reference is to the global record itself, so a second call
    // with the same i overwrites the dragonfly returned by the first.
    static Dragonfly& diving(int16_t x, int16_t y, int16_t step, int16_t length = 10, int i = 0) {
        Dragonfly& d = dragonflies[i];
        d.active = 1;
        d.x = x;
        d.y = y;
        d.step = step;
        d.step_length = length;
        d.step_timer = length;
        d.frame_timer = 0;
        d.image = dragonfly_images[0];
        return d;
    }
};

TEST_F(DragonflyTest, StartsADiveOnlyWhileReleased) {
    Dragonfly& d = dragonflies[0];
    d.reset();
    d.update();
    EXPECT_EQ(d.active, 0);

    dragonfly_release = 1;
    bool both_images = false;
    const uint8_t* first_image = nullptr;
    for (uint16_t seed = 0; seed < 40; ++seed) {
        SCOPED_TRACE(seed);
        random_seed(seed);
        d.reset();
        d.update();
        ASSERT_EQ(d.active, 1);
        EXPECT_GE(d.step_length, 5);
        EXPECT_LE(d.step_length, 24);
        EXPECT_EQ(d.step_timer, d.step_length - 1); // its first frame is already flown
        EXPECT_GE(d.step, 0);
        EXPECT_LE(d.step, 7);
        // The picture changes only on every third frame, so with frame_timer at 1 the image seen
        // below is still the one chosen at the start of the dive.
        EXPECT_EQ(d.frame_timer, 1);
        // Started on a multiple of 16 and of 8, then moved by one step.
        EXPECT_GE(d.x, -2);
        // A step shifts the column by at most two either way and the row by one or two down, so
        // these bounds correspond to starts in columns 0 to 304 and rows -192 to 0.
        EXPECT_LE(d.x, 306);
        EXPECT_GE(d.y, -191);
        EXPECT_LE(d.y, 2);
        if (first_image == nullptr) first_image = d.image;
        both_images |= d.image != first_image;
    }
    EXPECT_TRUE(both_images);
}

TEST_F(DragonflyTest, EachStepMovesByItsRowOfTheTable) {
    struct Move {
        int dx, dy;
    };
    // Always sinking; the column swings right, left and back over the eight steps.
    const Move moves[8] = {{2, 1}, {1, 2}, {-1, 2}, {-2, 1}, {-2, 1}, {-1, 2}, {1, 2}, {2, 1}};
    // The columns of the eight moves add up to 0 and the rows to 12, which the whole-cycle test
    // below relies on.
    for (int16_t step = 0; step < 8; ++step) {
        SCOPED_TRACE(step);
        Dragonfly& d = diving(150, 50, step);
        d.update();
        EXPECT_EQ(d.x, 150 + moves[step].dx);
        EXPECT_EQ(d.y, 50 + moves[step].dy);
        EXPECT_EQ(d.step, step);
    }
}

TEST_F(DragonflyTest, EachStepLastsStepLengthFramesAndSevenWrapsToZero) {
    Dragonfly& d = diving(150, 20, 6, 5);
    std::vector<int16_t> seen;
    for (int frame = 0; frame < 15; ++frame) {
        d.update();
        seen.push_back(d.step);
    }
    // The timer starts at 5 and runs out on the fifth update, which already leaves the next step
    // number behind. That is why only four 6s are seen, while the later full steps show five
    // entries each.
    EXPECT_EQ(seen, (std::vector<int16_t>{6, 6, 6, 6, 7, 7, 7, 7, 7, 0, 0, 0, 0, 0, 1}));
}

TEST_F(DragonflyTest, ACycleSinksTwelveRowsPerStepLengthAndComesBackToItsColumn) {
    // Eight steps of 5 frames make the 40 updates, sinking 12 * 5 = 60 rows. Starting at step 2
    // shows that the cycle closes from the middle of the table too, and ending at row -40 keeps
    // the dive far from the row where it would leave.
    Dragonfly& d = diving(150, -100, 2, 5);
    for (int frame = 0; frame < 40; ++frame)
        d.update();
    EXPECT_EQ(d.x, 150);
    EXPECT_EQ(d.y, -100 + 60);
    EXPECT_EQ(d.step, 2);
}

TEST_F(DragonflyTest, LeavesAtRow202Or203AndAsksForOneScroll) {
    struct Case {
        int16_t y0, step;
        bool leaves;
        int16_t y1;
    };
    // The row is judged after the move: 201 stays and 202 leaves. As 201 is the last row a
    // dragonfly can stay on and a step sinks at most two, 203 is the furthest it can get.
    const Case cases[] = {{199, 1, false, 201},
                          {200, 0, false, 201},
                          {200, 1, true, 202},
                          {201, 0, true, 202},
                          {201, 1, true, 203}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "y " << c.y0 << " step " << c.step);
        field_down_requests = 0;
        Dragonfly& d = diving(100, c.y0, c.step);
        // Shot and shooter on the spot where it leaves: a leaving dragonfly tests neither.
        shot_x = c.leaves ? int16_t(100 + 5) : no_shot;
        // In the leaving cases the dragonfly ends at column 101 or 102, so the shot lies 3 or 4
        // columns and 5 rows into it, inside the hit box, and the shooter is within touching
        // range. Either test, if run, would change the values checked below.
        shot_y = int16_t(c.y1 + 5);
        shot_active = 1;
        player_hit = 0;
        player_x = 100;
        player_y = int16_t(c.y1);
        d.update();
        EXPECT_EQ(d.y, c.y1);
        EXPECT_EQ(d.active, c.leaves ? 0 : 1);
        EXPECT_EQ(field_down_requests, c.leaves ? 1 : 0);
        if (c.leaves) {
            EXPECT_EQ(shot_active, 1);
            EXPECT_EQ(player_hit, 0);
        }
    }
}

TEST_F(DragonflyTest, TwoLeavingInOneFrameAskForTwoScrolls) {
    dragonfly_count = 2;
    diving(40, 201, 0, 10, 0);
    diving(-60, 200, 2, 10, 1); // wholly off the left edge, still counted
    dragonflies[0].update();
    dragonflies[1].update();
    // Requests add up instead of setting a flag: rows 201 + 1 and 200 + 2 both reach 202 in the
    // same frame.
    EXPECT_EQ(field_down_requests, 2);
    EXPECT_EQ(dragonflies[0].active + dragonflies[1].active, 0);
}

TEST_F(DragonflyTest, HitBoxIsTheImageBoxMovedTwoRightAndTwoDown) {
    struct Case {
        int16_t dx, dy;
        bool hit;
    };
    // The box is inclusive, columns +2 to +17 and rows +2 to +9 from the place after the move. So
    // (0, 0) misses although it is on the image, and (17, 9) hits although it is past the image's
    // last column and row.
    const Case cases[] = {{2, 2, true},    {17, 9, true}, {17, 2, true}, {2, 9, true},
                          {10, 5, true},   {1, 2, false}, {2, 1, false}, {18, 9, false},
                          {17, 10, false}, {0, 0, false}, {15, 7, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "shot at +" << c.dx << ", +" << c.dy);
        std::memset(screen, untouched, frame_bytes);
        score = 0;
        extra_man_points = 0;
        effect_count = 0;
        Dragonfly& d = diving(98, 99, 0); // moves to (100, 100)
        shot_x = int16_t(100 + c.dx);
        shot_y = int16_t(100 + c.dy);
        shot_active = 1;
        player_x = 100; // touching it, which a hit frame does not test
        player_y = 100;
        player_hit = 0;
        d.update();
        EXPECT_EQ(d.active, c.hit ? 0 : 1);
        EXPECT_EQ(shot_active, c.hit ? 0 : 1);
        EXPECT_EQ(score, c.hit ? 1000u : 0u);
        EXPECT_EQ(extra_man_points, c.hit ? 1000u : 0u);
        EXPECT_EQ(player_hit, c.hit ? 0 : 1);
        EXPECT_EQ(effect_count, 0);
        if (c.hit) {
            // The checked area is 20 by 10 pixels, enough to take in both the image box and the
            // shifted hit box, which ends at column 117 and row 109.
            for (int y = 100; y < 110; ++y) {
                for (int x = 100; x < 120; ++x)
                    ASSERT_EQ(pixel(x, y), background_colour);
            }
        }
    }
}

TEST_F(DragonflyTest, TouchIsTestedAtTheShiftedCorner) {
    struct Case {
        int16_t dx, dy; // of the touch point (x + 2, y + 2) from the shooter
        bool touch;
    };
    // Cases come in pairs on either side of each limit: columns -14 to 6 and rows -6 to 6 touch.
    // For -14, the dragonfly starts at column 132, moves to 134, and its touch point is 136, which
    // is 150 - 14.
    const Case cases[] = {{-15, 0, false}, {-14, 0, true}, {6, 0, true}, {7, 0, false},
                          {0, -7, false},  {0, -6, true},  {0, 6, true}, {0, 7, false}};
    player_x = 150;
    player_y = 170;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "touch point at player +" << c.dx << ", +" << c.dy);
        player_hit = 0;
        // Step 0 moves (+2, +1): the touch point lands on player + (dx, dy).
        diving(int16_t(150 + c.dx - 4), int16_t(170 + c.dy - 3), 0).update();
        EXPECT_EQ(player_hit, c.touch ? 1 : 0);
    }
}

// The wipe takes the top two rows and the two outer columns on each side of the old
// place; whatever of them the new image does not cover shows the background. A step of
// two rows down leaves both top rows uncovered.
TEST_F(DragonflyTest, DrawsItsImageAndWipesWhereItWas) {
    struct Case {
        int16_t step;
        int new_x, new_y;
    };
    // These four steps cover the four different moves in the table; the other four steps repeat
    // them.
    const Case cases[] = {{0, 100, 100}, {1, 99, 101}, {5, 97, 101}, {3, 96, 100}};
    const int old_x = 98, old_y = 99;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "step " << c.step);
        std::memset(screen, untouched, frame_bytes);
        Dragonfly& d = diving(old_x, old_y, c.step);
        const uint8_t* image = d.image;
        d.update();
        ASSERT_EQ(d.x, c.new_x);
        ASSERT_EQ(d.y, c.new_y);
        auto in_image = [&](int x, int y) {
            return x >= c.new_x && x < c.new_x + 16 && y >= c.new_y && y < c.new_y + 8;
        };
        for (int y = 0; y < screen_height; ++y) {
            for (int x = 0; x < screen_width; ++x) {
                // The side columns are wiped for 16 rows, twice the image's height. From (98, 99)
                // that means rows 99 and 100 across columns 98 to 113, then columns 98, 99, 112
                // and 113 down to row 114.
                bool wiped = x >= old_x && x < old_x + 16 && y >= old_y && y < old_y + 16 &&
                             (y < old_y + 2 || x < old_x + 2 || x >= old_x + 14);
                if (in_image(x, y)) {
                    // A zero in the image must come out as background even where the wipe did not
                    // reach, so drawing has to write those pixels and not skip them.
                    uint8_t p = image[(y - c.new_y) * 16 + (x - c.new_x)];
                    ASSERT_EQ(pixel(x, y), p != 0 ? p : background_colour) << x << "," << y;
                } else {
                    ASSERT_EQ(pixel(x, y), wiped ? background_colour : untouched) << x << "," << y;
                }
            }
        }
    }
}

TEST_F(DragonflyTest, ThePictureChangesEveryThreeFrames) {
    Dragonfly& d = diving(100, 20, 0, 24);
    const uint8_t* shown = d.image;
    std::vector<int> changes;
    for (int frame = 1; frame <= 10; ++frame) {
        d.update();
        if (d.image != shown) changes.push_back(frame);
        shown = d.image;
    }
    EXPECT_EQ(changes, (std::vector<int>{3, 6, 9}));
}

TEST_F(DragonflyTest, NothingIsTouchedOutsideTheScreenOrOnTheStatusLine) {
    struct Case {
        int16_t x, y, step;
    };
    // Most cases cross or lie beyond an edge. The last one sinks a row a frame through steps 7 and
    // 0 and leaves at row 202 on its twelfth frame, ending its loop early.
    const Case cases[] = {{-10, 60, 3},  {-14, 60, 0}, {310, 60, 0}, {305, 60, 4}, {-100, 100, 0},
                          {400, 100, 4}, {50, 0, 0},   {-8, -6, 1},  {312, 190, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ") step " << c.step);
        Dragonfly& d = diving(c.x, c.y, c.step, 6);
        for (int frame = 0; frame < 24 && d.active; ++frame) {
            // Refilled before each update so that a stray pixel is blamed on the frame that wrote
            // it.
            std::memset(screen, untouched, frame_bytes);
            int old_x = d.x, old_y = d.y;
            d.update();
            // What a frame may touch: the wipe at the old place and the image at the new.
            int left = std::max(0, std::min(old_x, int(d.x)));
            int right = std::min(319, std::max(old_x, int(d.x)) + 15);
            // Rows 0 to 7 are the status line, so the limit is 8 even for a dragonfly above it.
            // When one is wholly beyond a side, left ends up greater than right and no pixel at
            // all is allowed.
            int top = std::max(8, old_y);
            int bottom = std::min(199, std::max(old_y + 15, d.y + 7));
            for (int y = 0; y < screen_height; ++y) {
                for (int x = 0; x < screen_width; ++x) {
                    bool allowed = x >= left && x <= right && y >= top && y <= bottom;
                    if (!allowed) {
                        ASSERT_EQ(pixel(x, y), untouched) << "(" << x << ", " << y << ")";
                    }
                }
            }
        }
    }
}

TEST_F(DragonflyTest, AHitAtTheEdgeRestoresOnlyWhatIsOnTheScreen) {
    Dragonfly& d = diving(306, 2, 0); // moves to (308, 3)
    shot_x = 312;
    shot_y = 8;
    d.update();
    ASSERT_EQ(d.active, 0);
    for (int y = 0; y < screen_height; ++y) {
        for (int x = 0; x < screen_width; ++x) {
            // Row 17 is the end of the 16-row wipe from the old row 2. Only pixels outside this
            // area are checked.
            bool in_box = x >= 306 && y >= 8 && y <= 17; // wipe and box, clipped
            if (!in_box) {
                ASSERT_EQ(pixel(x, y), untouched) << "(" << x << ", " << y << ")";
            }
        }
    }
}

TEST_F(DragonflyTest, ManyDragonfliesOverManyFramesStayInRange) {
    dragonfly_count = 21;
    for (int i = 0; i < dragonfly_count; ++i)
        dragonflies[i].reset();
    // The fixed seed makes the run repeatable, so a failure can be reproduced.
    std::mt19937 rng(3);
    int left_at_bottom = 0, shot_down = 0;
    for (int frame = 0; frame < 20000; ++frame) {
        // Dives may start during three of every four stretches of 900 frames; in the fourth, those
        // that end stay idle.
        dragonfly_release = (frame / 900) % 4 != 3;
        shot_x = int16_t(rng() % 320);
        shot_y = int16_t(8 + rng() % 192);
        for (int i = 0; i < dragonfly_count; ++i) {
            Dragonfly& d = dragonflies[i];
            uint8_t was_active = d.active;
            int16_t requests = field_down_requests;
            d.update();
            if (was_active && !d.active) {
                // A dive ends in one of two ways, and only leaving at the bottom adds a request,
                // so the counter tells them apart.
                if (field_down_requests == requests + 1) {
                    ++left_at_bottom;
                    ASSERT_TRUE(d.y == 202 || d.y == 203) << d.y;
                } else {
                    ++shot_down;
                }
            }
            if (!d.active) continue;
            // The longest run to one side is four steps of 1 + 2 + 2 + 1 = 6 columns, at most 24
            // frames each, or 144. From starts in columns 0 to 304 that gives -144 to 448.
            ASSERT_GE(d.x, -144);
            ASSERT_LE(d.x, 448);
            ASSERT_LE(d.y, 201);
            ASSERT_GE(d.step, 0);
            ASSERT_LE(d.step, 7);
            ASSERT_GE(d.step_length, 5);
            ASSERT_LE(d.step_length, 24);
            // A step that runs out is reloaded within the same update, so zero is never left
            // behind.
            ASSERT_GE(d.step_timer, 1);
            ASSERT_LE(d.step_timer, d.step_length);
            ASSERT_GE(d.frame_timer, 0);
            ASSERT_LE(d.frame_timer, 2);
            ASSERT_TRUE(d.image == dragonfly_images[0] || d.image == dragonfly_images[1]);
        }
    }
    EXPECT_EQ(field_down_requests, left_at_bottom);
    EXPECT_EQ(score, 1000u * uint32_t(shot_down));
    // Without these two checks the totals above would also agree in a run where nothing left or
    // was shot.
    EXPECT_GT(left_at_bottom, 100);
    EXPECT_GT(shot_down, 0);
}

} // namespace
