// Spiders: their wait, the entrance, the gates at the side edges, the pause between moves,
// the strict hit box, eating, touching, leaving, and a long run of many spiders.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "game/creatures/spider.h"
#include "game/creatures/spider_art.h"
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

// Puts spiders into chosen states, runs update() on them and compares the fields, the pixels in
// screen and the global lists and counters with worked-out values. Most tests place spiders[0]
// part-way through a move with out_spider, or at the end of one with paused_spider, set the shot
// or the player around it, and then step it. The spiders, shot, score, redraw list and sound
// queues are globals, so SetUp prepares the stage before each test, and a loop inside a test must
// itself clear what its checks depend on.
class SpiderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        flyer_stage::prepare();
        // The images as the program starts them: a reset keeps whatever image a spider
        // showed last, here in the test before this one.
        for (Spider& s : spiders) {
            s.frame = spider_images[0];
            s.frame_timer = 8;
        }
    }

    // A spider out at (x, y) in the middle of a move that has made `count` steps.
    static Spider& out_spider(int16_t x, int16_t y, uint8_t side, uint8_t move, uint8_t count = 0) {
        // The reference is to the shared slot 0, so a second call overwrites the spider that the
        // first one returned.
        Spider& s = spiders[0];
        s.active = 1;
        s.x = x;
        s.y = y;
        s.side = side;
        s.move_code = move;
        s.moving = 1;
        // Relies on the numbering of the move codes: the four diagonals start at MOVE_UP_LEFT, and
        // MOVE_UP and MOVE_DOWN lie below it.
        bool diagonal = move >= MOVE_UP_LEFT;
        // A move is measured by the counter of its own kind, so the other one stays 0: MOVE_UP
        // with count 16 gives vertical_steps 16 and diagonal_steps 0.
        s.diagonal_steps = diagonal ? count : 0;
        s.vertical_steps = diagonal ? 0 : count;
        s.frame_index = 0;
        s.frame_timer = 1;
        s.frame = spider_images[0];
        // A test that checks whether the wait starts again must set a nonzero count after this
        // call, or a reset to 0 would not show.
        s.counter->value = 0;
        return s;
    }

    // A spider that stands still this step: its move ends at once.
    static Spider& paused_spider(int16_t x, int16_t y) { return out_spider(x, y, 0, MOVE_UP, 16); }
};

TEST_F(SpiderTest, ComesOutAfterSevenAndAHalfThousandTicksWithoutDrawing) {
    struct Case {
        uint16_t ticks;
        bool out;
    };
    // The count is unsigned: a count past 32767 is still long enough.
    for (Case c : {Case{0, false}, Case{7499, false}, Case{7500, true}, Case{40000, true}}) {
        SCOPED_TRACE(c.ticks);
        Spider& s = spiders[0];
        s.reset();
        // Must follow reset(), which starts the wait afresh and would discard this count.
        s.counter->value = c.ticks;
        // Emptied so that a queued tone found below can come only from this update.
        loop_count = 0;
        s.update();
        EXPECT_EQ(s.active, c.out ? 1 : 0);
        if (c.out) {
            EXPECT_EQ(s.y, 136);
            EXPECT_EQ(s.moving, 1);
            // The image is 16 columns wide, so at -16 it covers -16 to -1, and at 320 it starts
            // just past the last column, 319. Both places are wholly off the screen.
            EXPECT_EQ(s.x, s.side == 0 ? -16 : 320);
            EXPECT_EQ(s.move_code, s.side == 0 ? MOVE_UP_RIGHT : MOVE_UP_LEFT);
            ASSERT_GT(loop_count, 0);
            EXPECT_EQ(loop_queue[0].frequency, 5000); // the spider's tune replaces the march
        }
        // The screen is not refilled between cases, so a pixel drawn in an earlier case would fail
        // here as well.
        for (uint32_t i = 0; i < frame_bytes; ++i)
            ASSERT_EQ(screen[i], untouched) << i;
    }
}

TEST_F(SpiderTest, BothSidesAreChosen) {
    bool seen[2] = {false, false};
    for (uint16_t seed = 0; seed < 40; ++seed) {
        random_seed(seed);
        spiders[0].reset();
        // Seeding again after reset() makes the side depend on the seed alone, however many random
        // numbers the reset may have used.
        random_seed(seed);
        spiders[0].counter->value = 7500;
        spiders[0].update();
        // Has to stop the test on a bad value, because side is the index into the two-element
        // array on the next line.
        ASSERT_LE(spiders[0].side, 1);
        seen[spiders[0].side] = true;
    }
    EXPECT_TRUE(seen[0] && seen[1]);
}

TEST_F(SpiderTest, EntranceClimbsSixteenStepsThenPausesOneStep) {
    struct Case {
        uint8_t side;
        int16_t start_x, end_x;
        // At the end of the climb the image covers 0 to 15 for side 0 and 304 to 319 for side 1.
        // The columns kept are the rest of the row.
        int keep_from, keep_to; // columns that nothing may touch on the way in
    };
    for (Case c : {Case{0, -16, 0, 16, 319}, Case{1, 320, 304, 0, 303}}) {
        SCOPED_TRACE(int(c.side));
        std::memset(screen, untouched, frame_bytes);
        // Starts with no steps made, at the place and with the move that a spider gets when its
        // wait ends.
        Spider& s = out_spider(c.start_x, 136, c.side, c.side == 0 ? MOVE_UP_RIGHT : MOVE_UP_LEFT);
        int16_t dx = c.side == 0 ? 1 : -1;
        for (int k = 1; k <= 16; ++k) {
            s.update();
            ASSERT_EQ(s.x, c.start_x + dx * k);
            ASSERT_EQ(s.y, 136 - k);
            ASSERT_EQ(s.active, 1);
        }
        EXPECT_EQ(s.x, c.end_x);
        EXPECT_EQ(s.y, 120);
        // Fully on the screen now: the frame is drawn with the field behind its 0 pixels,
        // and the row it climbed from is restored.
        for (int r = 0; r < 8; ++r) {
            for (int col = 0; col < 16; ++col) {
                // The image is stored row by row, 16 bytes to a row, and a 0 byte lets the field
                // show through.
                uint8_t p = s.frame[r * 16 + col];
                ASSERT_EQ(pixel(s.x + col, s.y + r), p != 0 ? p : background_colour);
            }
        }
        // The last step went from y 121 to y 120. The image covered rows 121 to 128 before it and
        // covers 120 to 127 after it, so 128 is the row just left.
        for (int col = 0; col < 16; ++col)
            EXPECT_EQ(pixel(s.x + col, 128), background_colour);
        // Columns off the screen were skipped, never wrapped onto a neighbouring row.
        for (int y = 0; y < screen_height; ++y) {
            // In a linear buffer a write to column -1 would land on column 319 of the row above,
            // and one to column 320 on column 0 of the row below. Both lie in the columns kept for
            // their side.
            for (int x = c.keep_from; x <= c.keep_to; ++x)
                ASSERT_EQ(pixel(x, y), untouched);
        }

        // The copy shows that the seventeenth update draws nothing: it finds 16 steps made, clears
        // moving and leaves the choice of a new move to a later update.
        std::vector<uint8_t> before(screen, screen + frame_bytes);
        s.update();
        EXPECT_EQ(s.x, c.end_x);
        EXPECT_EQ(s.y, 120);
        EXPECT_EQ(s.moving, 0);
        EXPECT_TRUE(std::equal(before.begin(), before.end(), screen));
    }
}

TEST_F(SpiderTest, StepsLeaveNoPixelOfTheOldImageBehind) {
    // A step restores the line and the column it leaves, not the corner where they meet,
    // so every frame keeps its corners transparent.
    for (auto& image : spider_images) {
        // Bytes 0, 15, 112 and 127 are the four corners of the 16 by 8 image.
        EXPECT_EQ(image[0], 0);
        EXPECT_EQ(image[15], 0);
        EXPECT_EQ(image[7 * 16], 0);
        EXPECT_EQ(image[7 * 16 + 15], 0);
    }
    for (uint8_t move :
         {MOVE_UP, MOVE_DOWN, MOVE_UP_LEFT, MOVE_DOWN_LEFT, MOVE_UP_RIGHT, MOVE_DOWN_RIGHT}) {
        SCOPED_TRACE(int(move));
        // With the whole screen in the field's colour, a pixel that differs outside the spider's
        // box must be left over from an earlier step.
        std::memset(screen, background_colour, frame_bytes);
        // The side has to suit the move: leftward diagonals belong to side 1 and rightward ones to
        // side 0.
        Spider& s = out_spider(150, 150, move == MOVE_UP_LEFT || move == MOVE_DOWN_LEFT, move);
        // Twelve steps stay below the 16 that end a move, and from y 150 they reach at most 138 or
        // 162, well within the limits of 112 and 192. The spider is therefore still moving when
        // the screen is checked.
        for (int step = 0; step < 12; ++step) // across a change of frame
            s.update();
        ASSERT_EQ(s.moving, 1);
        for (int y = 0; y < screen_height; ++y) {
            for (int x = 0; x < screen_width; ++x) {
                bool inside = x >= s.x && x < s.x + 16 && y >= s.y && y < s.y + 8;
                if (!inside) {
                    ASSERT_EQ(pixel(x, y), background_colour) << "(" << x << ", " << y << ")";
                }
            }
        }
    }
}

TEST_F(SpiderTest, DiagonalsPassTheEdgeOnlyThroughTheEntryHeight) {
    struct Case {
        uint8_t side;
        int16_t x, y;
        uint8_t move;
        uint8_t count;
        bool passes;
        // Read only for a move that passes. A move that is held is compared with its starting x
        // and y, so those rows carry zeros.
        int16_t to_x, to_y;
    };
    // At its far edge, x 304 for side 0 and x 0 for side 1, a diagonal goes on only upward from y
    // 144 or downward from y 128, so its first step lands inside that band. Other rows cover the
    // height limits, 112 and 192, which can be reached but not crossed, and the step count, where
    // 15 allows one more step and 16 none.
    const Case cases[] = {
        {0, 304, 150, MOVE_UP_RIGHT, 0, false, 0, 0},
        {0, 304, 150, MOVE_DOWN_RIGHT, 0, false, 0, 0},
        {0, 304, 128, MOVE_UP_RIGHT, 0, false, 0, 0},
        {0, 304, 144, MOVE_DOWN_RIGHT, 0, false, 0, 0},
        {0, 304, 144, MOVE_UP_RIGHT, 0, true, 305, 143},
        {0, 304, 128, MOVE_DOWN_RIGHT, 0, true, 305, 129},
        {0, 0, 150, MOVE_UP_RIGHT, 0, true, 1, 149}, // the left gate holds only leftward moves
        {1, 0, 150, MOVE_UP_LEFT, 0, false, 0, 0},
        {1, 0, 150, MOVE_DOWN_LEFT, 0, false, 0, 0},
        {1, 0, 144, MOVE_DOWN_LEFT, 0, false, 0, 0},
        {1, 0, 144, MOVE_UP_LEFT, 0, true, -1, 143},
        {1, 0, 128, MOVE_DOWN_LEFT, 0, true, -1, 129},
        {1, 304, 150, MOVE_DOWN_LEFT, 0, true, 303, 151},
        {0, 200, 112, MOVE_UP_RIGHT, 0, false, 0, 0},
        {0, 200, 192, MOVE_DOWN_RIGHT, 0, false, 0, 0},
        {1, 200, 112, MOVE_UP, 0, false, 0, 0},
        {1, 200, 192, MOVE_DOWN, 0, false, 0, 0},
        {1, 200, 113, MOVE_UP, 15, true, 200, 112},
        {0, 200, 150, MOVE_UP_RIGHT, 16, false, 0, 0},
        {0, 200, 150, MOVE_DOWN, 16, false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "side " << int(c.side) << " at (" << c.x << ", " << c.y
                                        << ") move " << int(c.move));
        Spider& s = out_spider(c.x, c.y, c.side, c.move, c.count);
        s.update();
        // A move that is blocked ends in the same way as one that has run its length: moving goes
        // to 0 and the position stays.
        EXPECT_EQ(s.moving, c.passes ? 1 : 0);
        EXPECT_EQ(s.x, c.passes ? c.to_x : c.x);
        EXPECT_EQ(s.y, c.passes ? c.to_y : c.y);
    }
}

TEST_F(SpiderTest, AtTheRightEdgeOffTheEntryHeightItWaitsForTheGate) {
    // From y 150, vertical moves of 16 steps give 134, 118, 166 or 182, never a gate height. A
    // limit has to cut a move short first: 182 goes down only to 192, and then 176, 160 and 144
    // line up with the gate. Likewise 118 goes up to 112, and then to 128.
    Spider& s = out_spider(304, 150, 0, MOVE_UP, 16);
    bool passed = false;
    // The moves are random, so the wait has no fixed length. The bound keeps the test from running
    // forever if the spider never gets out.
    for (int frame = 0; frame < 20000 && s.active; ++frame) {
        int16_t old_x = s.x, old_y = s.y;
        s.update();
        if (old_x == 304 && s.x == 305) {
            passed = true;
            EXPECT_TRUE((old_y == 144 && s.y == 143) || (old_y == 128 && s.y == 129))
                << "passed from y " << old_y;
        }
        // A side 0 spider has no leftward moves, so it can wait at the edge by going up and down
        // but cannot back away from it.
        ASSERT_GE(s.x, 304);
    }
    EXPECT_TRUE(passed);
    EXPECT_EQ(s.active, 0);
    EXPECT_EQ(s.x, 320);
}

TEST_F(SpiderTest, HitBoxIsStrictOnEverySide) {
    struct Case {
        int16_t dx, dy;
        bool hit;
    };
    // The spider is at (100, 150), and a hit needs 0 < dx < 15 and 0 < dy < 8. The pairs 14 and
    // 15, and 7 and 8, stand on either side of the far limits, and 0 and 1 on either side of the
    // near ones.
    const Case cases[] = {{0, 4, false}, {15, 4, false}, {1, 4, true},  {14, 4, true},
                          {7, 0, false}, {7, 8, false},  {7, 1, true},  {7, 7, true},
                          {1, 1, true},  {14, 7, true},  {-1, 4, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "shot at +" << c.dx << ", +" << c.dy);
        std::memset(screen, untouched, frame_bytes);
        // The points and effect_count carry over from one case to the next, so without this the
        // second hit would be compared with the total of two.
        score = 0;
        extra_man_points = 0;
        effect_count = 0;
        Spider& s = paused_spider(100, 150);
        s.counter->value = 1234;
        shot_x = int16_t(100 + c.dx);
        shot_y = int16_t(150 + c.dy);
        shot_active = 1;
        s.update();
        EXPECT_EQ(s.active, c.hit ? 0 : 1);
        EXPECT_EQ(shot_active, c.hit ? 0 : 1);
        EXPECT_EQ(score, c.hit ? 500u : 0u);
        EXPECT_EQ(extra_man_points, c.hit ? 500u : 0u);
        EXPECT_EQ(s.counter->value, c.hit ? 0 : 1234);
        if (c.hit) {
            EXPECT_EQ(loop_queue[0].frequency, 30); // back to the march
            EXPECT_EQ(effect_count, 99);            // the spider's hit
            // The screen was filled with the untouched value, so finding the field's colour over
            // the whole 16 by 8 box shows that the hit restored all of it, under the image's
            // transparent pixels too.
            for (int r = 0; r < 8; ++r) {
                for (int col = 0; col < 16; ++col) {
                    ASSERT_EQ(pixel(100 + col, 150 + r), background_colour);
                }
            }
        }
    }
}

TEST_F(SpiderTest, ShotAtTheEdgeRestoresOnlyColumnsOnTheScreen) {
    // At x 310 the image covers columns 310 to 325: ten on the screen and six past its right edge.
    // The shot at +5, +4 is inside the hit box.
    Spider& s = paused_spider(310, 150);
    shot_x = 315;
    shot_y = 154;
    s.update();
    ASSERT_EQ(s.active, 0);
    for (int r = 0; r < 8; ++r) {
        for (int x = 310; x < 320; ++x)
            EXPECT_EQ(pixel(x, 150 + r), background_colour);
        // Columns 320..325 would have wrapped onto the start of the next row.
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(pixel(x, 151 + r), untouched);
    }
}

TEST_F(SpiderTest, EatsEveryKindOfCellUnderItInThePlayerZone) {
    // A cell is 8 pixels wide and high. The spider at (100, 150) eats in row (150 + 4) >> 3 = 19
    // and in columns 104 >> 3 = 13 and 112 >> 3 = 14. Cells 12 and 15 are filled to show that its
    // neighbours are left alone.
    grid_cell(12, 19) = 4;
    grid_cell(13, 19) = 5; // hardened mushrooms are eaten too
    grid_cell(14, 19) = 2;
    grid_cell(15, 19) = 4;
    paused_spider(100, 150).update();
    // Entries are numbered from 1, so a count of 2 means slots 1 and 2.
    ASSERT_EQ(redraw_count, 2);
    EXPECT_EQ(redraw_list[1].column, 13);
    EXPECT_EQ(redraw_list[1].row, 19);
    EXPECT_EQ(redraw_list[1].value, 0);
    EXPECT_EQ(redraw_list[2].column, 14);
    EXPECT_EQ(redraw_list[2].row, 19);
    EXPECT_EQ(redraw_list[2].value, 0);
    EXPECT_EQ(grid_cell(13, 19), 5); // the cell changes only when the list is drawn
}

TEST_F(SpiderTest, EatsOnlyInsideTheEatingRange) {
    struct Case {
        int16_t x, y;
        int16_t eaten;
    };
    // Eating needs x from 0 to 304 and y of at least 144, which the pairs 143 and 144, -1 and 0,
    // and 304 and 305 test. At (304, 192) the cells are columns 308 >> 3 = 38 and 316 >> 3 = 39 in
    // row 196 >> 3 = 24.
    const Case cases[] = {{100, 144, 2}, {100, 143, 0}, {0, 150, 2},   {-1, 150, 0},
                          {304, 192, 2}, {305, 150, 0}, {200, 112, 0}, {200, 192, 2}};
    for (int c = 0; c < grid_columns; ++c) {
        for (int r = 0; r < grid_rows; ++r)
            grid_cell(c, r) = 3;
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "(" << c.x << ", " << c.y << ")");
        // The list is never drawn in this test, so the grid stays full and clearing the count is
        // enough to start the next case.
        redraw_count = 0;
        paused_spider(c.x, c.y).update();
        EXPECT_EQ(redraw_count, c.eaten);
        for (int i = 1; i <= redraw_count; ++i) {
            EXPECT_EQ(redraw_list[i].row, (c.y + 4) >> 3);
            EXPECT_EQ(redraw_list[i].column, (c.x + 4 + 8 * (i - 1)) >> 3);
        }
    }
}

TEST_F(SpiderTest, TouchesTheShooterInsideItsBox) {
    struct Case {
        int16_t dx, dy;
        bool touch;
    };
    // The offset is the spider's position minus the player's, and a touch needs -15 < dx < 7 and
    // -7 < dy < 7. With the player at (150, 170), that is a spider x from 136 to 156 and a y from
    // 164 to 176.
    const Case cases[] = {{-15, 0, false}, {-14, 0, true}, {6, 0, true},   {7, 0, false},
                          {0, -7, false},  {0, -6, true},  {0, 6, true},   {0, 7, false},
                          {-14, 6, true},  {6, -6, true},  {-15, 6, false}};
    player_x = 150;
    player_y = 170;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "spider at player +" << c.dx << ", +" << c.dy);
        player_hit = 0;
        paused_spider(int16_t(150 + c.dx), int16_t(170 + c.dy)).update();
        EXPECT_EQ(player_hit, c.touch ? 1 : 0);
    }
}

TEST_F(SpiderTest, AShotSpiderStillEatsAndTouchesInThatStep) {
    // One step has to meet all three conditions: the spider is at -4, -2 from the player, the shot
    // is at +8, +3 in its box, and cell (13, 19) is under it. A hit must therefore not end the
    // update before the eating and touch checks.
    player_x = 104;
    player_y = 152;
    grid_cell(13, 19) = 4;
    Spider& s = paused_spider(100, 150);
    shot_x = 108;
    shot_y = 153;
    shot_active = 1;
    s.update();
    EXPECT_EQ(s.active, 0);
    EXPECT_EQ(score, 500u);
    EXPECT_EQ(player_hit, 1);
    EXPECT_EQ(redraw_count, 1);
}

TEST_F(SpiderTest, LeavesThroughTheFarEdgeAndTheMarchResumes) {
    struct Case {
        uint8_t side;
        int16_t x;
        // One step takes x from 319 to 320, or from -15 to -16, the first positions with no column
        // on the screen. That is where the spider becomes inactive.
        uint8_t move;
        int16_t out_x;
        int wrap_from, wrap_to; // where off-screen columns would land if they wrapped
    };
    for (Case c :
         {Case{0, 319, MOVE_UP_RIGHT, 320, 0, 15}, Case{1, -15, MOVE_DOWN_LEFT, -16, 304, 319}}) {
        SCOPED_TRACE(int(c.side));
        std::memset(screen, untouched, frame_bytes);
        Spider& s = out_spider(c.x, 150, c.side, c.move);
        s.counter->value = 99;
        s.update();
        EXPECT_EQ(s.x, c.out_x);
        EXPECT_EQ(s.active, 0);
        EXPECT_EQ(s.counter->value, 0);
        EXPECT_EQ(loop_queue[0].frequency, 30);
        // The image lies within rows 149 to 158 before and after the step, so these rows also take
        // in the rows above and below, where wrapped columns would land.
        for (int y = 140; y < 160; ++y) {
            for (int x = c.wrap_from; x <= c.wrap_to; ++x)
                ASSERT_EQ(pixel(x, y), untouched);
        }
    }
}

TEST_F(SpiderTest, DodgesUpOrDownWhenTheShotIsJustAhead) {
    struct Case {
        uint8_t side;
        int16_t d; // shot column minus the spider's
    };
    // These are the ends of the dodging range, 1 to 27 for side 0 and -11 to -1 for side 1.
    // Offsets count from the spider's left column, so 27 is 12 columns past its right column at
    // +15, while -11 is 11 columns before its left one.
    for (Case c : {Case{0, 1}, Case{0, 27}, Case{1, -1}, Case{1, -11}}) {
        SCOPED_TRACE(testing::Message() << "side " << int(c.side) << " d " << c.d);
        // An up or down move can also come from the ordinary choice, so one seed would prove
        // nothing; the dodge must hold for all thirty.
        for (uint16_t seed = 0; seed < 30; ++seed) {
            random_seed(seed);
            Spider& s = out_spider(150, 150, c.side, MOVE_UP);
            // Makes this update choose a new move instead of going on with the one out_spider set
            // up.
            s.moving = 0;
            shot_x = int16_t(150 + c.d);
            // A shot at height 1 still sets off the dodge, but it is far above the spider's box
            // and cannot hit it.
            shot_y = 1;
            s.update();
            ASSERT_TRUE(s.move_code == MOVE_UP || s.move_code == MOVE_DOWN);
        }
    }
    // Just outside that range the choice includes the diagonals toward the far edge.
    for (Case c : {Case{0, 0}, Case{0, 28}, Case{1, 0}, Case{1, -12}}) {
        SCOPED_TRACE(testing::Message() << "side " << int(c.side) << " d " << c.d);
        bool diagonal = false;
        for (uint16_t seed = 0; seed < 30; ++seed) {
            random_seed(seed);
            Spider& s = out_spider(150, 150, c.side, MOVE_UP);
            s.moving = 0;
            shot_x = int16_t(150 + c.d);
            shot_y = 1;
            s.update();
            // One diagonal among the thirty seeds is enough, since a dodging spider cannot choose
            // any.
            diagonal |= s.move_code >= MOVE_UP_LEFT;
        }
        EXPECT_TRUE(diagonal);
    }
}

// A new move comes from its side's table by random_below(4), or, with the shot just
// ahead, up or down by 1 + random_below(2); its first step follows at once.
TEST_F(SpiderTest, ChoosesEachMoveFromItsSidesTableAndStepsItsWay) {
    struct Case {
        uint8_t side;
        int16_t shot_d; // the shot's column minus the spider's; 350: no shot near
        int16_t choices;
        int draw;
        uint8_t move;
        int dx, dy;
    };
    const Case cases[] = {
        {0, 350, 4, 0, MOVE_DOWN_RIGHT, 1, 1}, {0, 350, 4, 1, MOVE_UP_RIGHT, 1, -1},
        {0, 350, 4, 2, MOVE_DOWN, 0, 1},       {0, 350, 4, 3, MOVE_UP, 0, -1},
        {1, 350, 4, 0, MOVE_UP, 0, -1},        {1, 350, 4, 1, MOVE_DOWN, 0, 1},
        {1, 350, 4, 2, MOVE_UP_LEFT, -1, -1},  {1, 350, 4, 3, MOVE_DOWN_LEFT, -1, 1},
        {0, 10, 2, 0, MOVE_UP, 0, -1},         {0, 10, 2, 1, MOVE_DOWN, 0, 1},
        {1, -5, 2, 0, MOVE_UP, 0, -1},         {1, -5, 2, 1, MOVE_DOWN, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "side " << int(c.side) << " d " << c.shot_d << " draw " << c.draw);
        uint16_t seed = 0;
        // Looks for a seed whose first draw is the wanted one. The search has no upper bound, so a
        // case with a draw that random_below(choices) cannot return would never finish.
        for (;; ++seed) {
            random_seed(seed);
            if (random_below(c.choices) == c.draw) break;
        }
        // Seeding again rewinds the generator so that update() gets the draw just found. This
        // works as long as the choice of a move is the first random number that update() takes.
        random_seed(seed);
        Spider& s = out_spider(150, 150, c.side, MOVE_UP);
        s.moving = 0;
        shot_x = int16_t(150 + c.shot_d);
        shot_y = 1;
        s.update();
        EXPECT_EQ(s.move_code, c.move);
        EXPECT_EQ(s.x, 150 + c.dx);
        EXPECT_EQ(s.y, 150 + c.dy);
    }
}

TEST_F(SpiderTest, EverySpiderOfALifeComesOutInTheSameFrame) {
    // Here the waits are counted by timer ticks, not written into the counter, so the test also
    // covers the spiders' counters advancing together.
    install_timer();
    spider_count = 3;
    spiders[1].counter->value = 3000; // a reset starts every wait afresh
    for (int i = 0; i < spider_count; ++i)
        spiders[i].reset();
    machine::testing::advance_ms(14980); // 7491 ticks of 2.000 ms
    // Checks that the time simulated so far really stops short of the limit; otherwise the
    // inactive spiders below would be judged at the wrong moment.
    ASSERT_LT(spiders[0].counter->value, 7500);
    for (int i = 0; i < spider_count; ++i) {
        spiders[i].update();
        EXPECT_EQ(spiders[i].active, 0) << i;
    }
    // At 2 ms a tick this adds about 15 ticks, enough to carry the counts over 7500.
    machine::testing::advance_ms(30);
    ASSERT_GE(spiders[0].counter->value, 7500);
    for (int i = 0; i < spider_count; ++i) {
        spiders[i].update();
        EXPECT_EQ(spiders[i].active, 1) << i;
    }
    restore_timer();
}

TEST_F(SpiderTest, ManySpidersOverManyFramesStayInRange) {
    spider_count = 11;
    for (int i = 0; i < spider_count; ++i)
        spiders[i].reset();
    // The fixed seed repeats the same cells, shots and player positions on each run. The raw
    // mt19937 output is set by the C++ standard, and taking remainders keeps the values the same
    // with other standard libraries.
    std::mt19937 rng(7);
    for (int c = 0; c < grid_columns; ++c) {
        for (int r = zone_top_row; r < grid_rows; ++r)
            grid_cell(c, r) = uint8_t(rng() % 6);
    }
    int outings = 0;
    for (int frame = 0; frame < 20000; ++frame) {
        // Shots somewhere over the spiders' rows now and then, and no shot otherwise.
        if (rng() % 4 == 0) {
            shot_x = int16_t(rng() % 320);
            shot_y = int16_t(100 + rng() % 100);
        } else {
            shot_x = no_shot;
            shot_y = 1;
        }
        player_x = int16_t(rng() % 313);
        player_y = int16_t(144 + rng() % 49);
        for (int i = 0; i < spider_count; ++i) {
            Spider& s = spiders[i];
            // Ends the wait at once with a chance of 1 in 50 per frame, so that many outings fit
            // into the run.
            if (!s.active && rng() % 50 == 0) s.counter->value = 7500;
            uint8_t was_active = s.active;
            s.update();
            // Adds 1 only when this update brought the spider out.
            outings += !was_active && s.active;
            if (!s.active) continue;
            // Both ends are allowed because an entering spider is already active at -16 or 320,
            // before its first step.
            ASSERT_GE(s.x, -16);
            ASSERT_LE(s.x, 320);
            ASSERT_GE(s.y, 112);
            ASSERT_LE(s.y, 192);
            ASSERT_GE(s.frame_index, 0);
            ASSERT_LE(s.frame_index, 2);
            // The image and its index are separate fields and must change together.
            ASSERT_EQ(s.frame, spider_images[s.frame_index]);
            ASSERT_LE(s.frame_timer, 8);
            ASSERT_LE(s.diagonal_steps, 16);
            ASSERT_LE(s.vertical_steps, 16);
            // A spider never gets a move back toward the side it came from, which is what brings
            // it to the far edge in the end.
            if (s.side == 0) {
                ASSERT_TRUE(s.move_code == MOVE_UP || s.move_code == MOVE_DOWN ||
                            s.move_code == MOVE_UP_RIGHT || s.move_code == MOVE_DOWN_RIGHT);
            } else {
                ASSERT_TRUE(s.move_code == MOVE_UP || s.move_code == MOVE_DOWN ||
                            s.move_code == MOVE_UP_LEFT || s.move_code == MOVE_DOWN_LEFT);
            }
        }
        // Since entries start at 1, the last one sits at index redraw_count, which must itself be
        // a valid slot; a count equal to redraw_slots would already be too many.
        ASSERT_LT(redraw_count, redraw_slots);
        for (int i = 1; i <= redraw_count; ++i) {
            ASSERT_GE(redraw_list[i].column, 0);
            ASSERT_LT(redraw_list[i].column, grid_columns);
            ASSERT_GE(redraw_list[i].row, zone_top_row);
            ASSERT_LT(redraw_list[i].row, grid_rows);
        }
        // Eaten cells change in the grid only when the list is drawn, so this has to happen in
        // each frame before the spiders move again.
        Playfield::draw_redraw_list();
    }
    // Guards against an empty pass: the range checks above skip inactive spiders and would succeed
    // if none ever came out.
    EXPECT_GT(outings, 50);
}

} // namespace
