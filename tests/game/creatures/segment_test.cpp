// The chain: set-up, following, head steering over small fields, drawing, hits and touches,
// and a long run over random fields that must keep every segment on the grid.
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "game/creatures/segment.h"
#include "game/creatures/segment_art.h"
#include "game/game_state.h"
#include "game/playfield.h"
#include "machine/testing.h"
#include "platform/sound.h"
#include "platform/timer.h"
#include "platform/video.h"

namespace {

constexpr uint8_t screen_marker = 0xFE; // never a background value in these tests

// Gives values from 1 to 250, so a background pixel is neither 0 nor the marker, which is 254.
// Neighbouring pixels differ, so a restore from the wrong offset shows.
uint8_t background_at(int i) {
    return uint8_t(1 + (i * 7) % 250);
}

struct Step {
    int dx, dy;
};
// The change of (x, y) per pixel step of each direction code.
Step step_of(uint8_t dir) {
    switch (dir) {
    case LEFT:
        return {-1, 0};
    case RIGHT:
        return {1, 0};
    // The two-part codes move straight down for the whole cell. The second half of the name
    // matters at the next boundary, where the head tries that side first.
    case DOWN_THEN_RIGHT:
    case DOWN_THEN_LEFT:
    case ENTER:
        return {0, 1};
    case UP_THEN_RIGHT:
    case UP_THEN_LEFT:
        return {0, -1};
    case DIVE_LEFT:
        return {-1, 1};
    case DIVE_RIGHT:
        return {1, 1};
    case CLIMB_RIGHT:
        return {1, -1};
    case CLIMB_LEFT:
        return {-1, -1};
    }
    // Codes outside the list give no movement, so an unexpected direction shows up as a failed
    // position check.
    return {0, 0};
}

class Chain : public ::testing::Test {
  protected:
    // Tests also call this by hand inside their loops, because grids, records, score and screen
    // are global and one case would otherwise leak into the next.
    void SetUp() override {
        machine::testing::reset_machine();
        set_video_mode(0x13);
        if (effect_queue == nullptr) alloc_sound_queues();
        effect_count = effect_pos = effect_wait = effect_active = 0;
        std::memset(mushroom_grid, 0, sizeof mushroom_grid);
        std::memset(segment_grid, 0, sizeof segment_grid);
        redraw_count = 0;
        for (int i = 0; i < int(frame_bytes); ++i)
            background_buffer[i] = background_at(i);
        std::memset(screen, screen_marker, frame_bytes);
        shot_x = no_shot;
        shot_y = 1;
        shot_active = 0;
        player_x = -1000; // out of reach unless a test puts the player somewhere
        player_y = -1000;
        player_hit = 0;
        score = 0;
        extra_man_points = 0;
        segments_left = 0;
        // Record 0 is not a segment of the chain. It stays dead and is its own leader, and a
        // record led by it finds a dead leader and steers for itself as a head.
        segments[0].alive = 0;
        segments[0].y = 0;
        segments[0].leader = &segments[0];
    }

    // Record `index` as a head (its leader dead) standing on a cell boundary.
    static Segment& head(int index, int16_t x, int16_t y, uint8_t dir, uint8_t rising) {
        Segment& s = segments[index];
        s.x = x;
        s.y = y;
        s.direction = dir;
        s.next_direction = ENTER;
        s.rising = rising;
        s.alive = 1;
        // With no steps left the next update() stands on a boundary and chooses a direction before
        // it moves. Tests that want a plain step set steps_left to 4 afterwards.
        s.steps_left = 0;
        s.leader = &segments[0];
        return s;
    }

    // Marks neighbours of the cell at (x, y): L R U D a mushroom there, l r u d a segment.
    static void block(int16_t x, int16_t y, const std::string& which) {
        // Shifting by 3 turns pixels into cells. For example "LRD" at (160, 80), cell (20, 10),
        // puts mushrooms at (19, 10), (21, 10) and (20, 11).
        int cx = x >> 3, cy = y >> 3;
        for (char c : which) {
            int column = cx, row = cy;
            // Setting bit 0x20 turns a capital letter into its small one, so one switch finds the
            // neighbour for both kinds. The letter's own case picks the grid further down.
            switch (c | 0x20) {
            case 'l':
                --column;
                break;
            case 'r':
                ++column;
                break;
            case 'u':
                --row;
                break;
            case 'd':
                ++row;
                break;
            }
            // A neighbour outside the grid is dropped, so at an edge the string need not name that
            // side: the edge blocks by itself.
            if (column < 0 || column >= grid_columns || row < 0 || row >= grid_rows) continue;
            if (c >= 'a')
                segment_cell(column, row) = 1;
            else
                grid_cell(column, row) = 4;
        }
    }

    // Just the grids and the list, for loops of many trials.
    static void clear_field() {
        // Leaves screen, score and records as they are, which is enough for steering tests and
        // much cheaper than SetUp() over thousands of trials.
        std::memset(mushroom_grid, 0, sizeof mushroom_grid);
        std::memset(segment_grid, 0, sizeof segment_grid);
        redraw_count = 0;
    }

    static void frame() {
        // The index order matters: a leader has a lower index than its follower, so it has already
        // moved, and chosen its new direction, when the follower is updated in the same frame.
        for (int i = 0; i < segment_count; ++i)
            segments[i].update();
    }
};

TEST_F(Chain, SetupBuildsAFullChainAboveTheHeadsColumn) {
    // The count includes record 0, so 10 gives nine segments, which is why segments_left is
    // expected to be count - 1.
    for (int16_t count : {10, 21, 101}) {
        for (uint16_t seed : {1, 77, 4242}) {
            SCOPED_TRACE("count " + std::to_string(count) + " seed " + std::to_string(seed));
            segment_count = count;
            // The grid is filled with marks and record 0 is made alive below so that the checks
            // prove setup_chain() clears both, instead of finding them clear from before.
            std::memset(segment_grid, 1, sizeof segment_grid);
            segments[count].alive = 0; // a record beyond the chain is left alone
            segments[count].y = 1234;
            segments[0].alive = 1;

            random_seed(seed);
            // Predicts the random start by making the same draws in the same order, direction
            // first and column second, then seeding again so setup_chain() gets the same numbers.
            // Changing the order of the draws in setup_chain() breaks this test.
            uint8_t expect_dir = uint8_t(3 + random_below(2));
            int16_t expect_x = int16_t(8 * (random_below(38) + 1));
            random_seed(seed);
            setup_chain();

            EXPECT_EQ(segments[0].alive, 0);
            EXPECT_EQ(segments[0].leader, &segments[0]);
            const Segment& h = segments[1];
            EXPECT_EQ(h.direction, expect_dir);
            EXPECT_EQ(h.x, expect_x);
            EXPECT_EQ(h.y, 0);
            for (int i = 1; i < count; ++i) {
                const Segment& s = segments[i];
                EXPECT_EQ(s.leader, &segments[i - 1]) << i;
                EXPECT_EQ(s.alive, 1) << i;
                EXPECT_EQ(s.rising, 1) << i;
                // A full cell of steps is already waiting, so the first eight updates only move.
                // Nobody steers before the head has come down to row 1.
                EXPECT_EQ(s.steps_left, 8) << i;
                EXPECT_EQ(s.x, expect_x) << i;
                // The chain is stacked upwards one cell apart: record 1 at y 0, record 2 at -8,
                // record 3 at -16. The followers then come into view one after another.
                EXPECT_EQ(s.y, -8 * (i - 1)) << i;
                if (i >= 2) {
                    EXPECT_EQ(s.direction, ENTER) << i;
                }
                // next_direction holds what the leader is doing now, to be taken up one cell
                // later. Record 2 follows the head and so holds the head's direction, while those
                // further back follow a segment that is still entering.
                EXPECT_EQ(s.next_direction, i == 2 ? expect_dir : uint8_t(ENTER)) << i;
            }
            EXPECT_EQ(segments_left, count - 1);
            for (uint8_t c : segment_grid)
                ASSERT_EQ(c, 0);
            EXPECT_EQ(segments[count].alive, 0);
            // Together with the dead flag this shows that the set-up stops at segment_count and
            // leaves later records alone.
            EXPECT_EQ(segments[count].y, 1234);
        }
    }
}

TEST_F(Chain, HeadStartsInEveryColumnFrom1To38AndBothWays) {
    segment_count = 10;
    std::set<int> columns;
    std::set<int> directions;
    random_seed(9);
    for (int i = 0; i < 3000; ++i) {
        setup_chain();
        ASSERT_EQ(segments[1].x % 8, 0);
        columns.insert(segments[1].x / 8);
        directions.insert(segments[1].direction);
    }
    // Thirty-eight different columns with a smallest of 1 and a largest of 38 leave no gaps, so
    // the outer columns 0 and 39 are the only ones not used.
    EXPECT_EQ(columns.size(), 38u);
    EXPECT_EQ(*columns.begin(), 1);
    EXPECT_EQ(*columns.rbegin(), 38);
    EXPECT_EQ(directions, (std::set<int>{DOWN_THEN_RIGHT, DOWN_THEN_LEFT}));
}

struct SteerCase {
    const char* name;
    int16_t x, y;
    uint8_t dir, rising;
    // Letters as block() reads them: capitals for mushrooms, small letters for segments, an empty
    // string for an open field.
    const char* blocked;
    uint8_t expect_dir, expect_rising;
};

// Moving sideways, a head tries straight on, then down, then up, then back; while rising it tries
// up before down. Up counts only below row 18. Going down clears rising and going up sets it. With
// no way left, a rising head climbs if it is in the zone and dives if it is at row 18 or above.
// Climbs and dives change side at each boundary and ignore what is in the cells, until row 18 ends
// a climb and row 24 ends a dive.
const SteerCase steer_cases[] = {
    {"left open", 160, 80, LEFT, 0, "", LEFT, 0},
    {"left mushroom, down open", 160, 80, LEFT, 0, "L", DOWN_THEN_RIGHT, 0},
    {"left segment, down open", 160, 80, LEFT, 0, "l", DOWN_THEN_RIGHT, 0},
    {"left edge, down open", 0, 80, LEFT, 0, "", DOWN_THEN_RIGHT, 0},
    {"row 18 cannot go up", 160, 144, LEFT, 0, "LD", RIGHT, 0},
    {"zone, up open", 160, 152, LEFT, 0, "LD", UP_THEN_RIGHT, 1},
    {"zone, up holds a segment", 160, 152, LEFT, 0, "LDu", RIGHT, 0},
    {"bottom row boxed", 160, 192, LEFT, 0, "LUR", CLIMB_RIGHT, 0},
    {"bottom row at the right edge", 312, 192, LEFT, 0, "LU", CLIMB_LEFT, 0},
    {"rising, up open", 160, 160, LEFT, 1, "L", UP_THEN_RIGHT, 1},
    {"rising, down open", 160, 160, LEFT, 1, "LU", DOWN_THEN_RIGHT, 0},
    {"rising, right open", 160, 160, LEFT, 1, "LUD", RIGHT, 1},
    {"rising, boxed in the zone", 160, 160, LEFT, 1, "LUDR", CLIMB_RIGHT, 0},
    {"rising, boxed at the right edge", 312, 160, LEFT, 1, "LUD", CLIMB_LEFT, 0},
    {"rising, boxed above the zone", 160, 80, LEFT, 1, "LDR", DIVE_RIGHT, 1},
    {"rising, boxed at row 18", 160, 144, LEFT, 1, "LDR", DIVE_RIGHT, 1},
    {"rising, boxed above the zone at the right edge", 312, 80, LEFT, 1, "LD", DIVE_LEFT, 1},
    {"right open", 160, 80, RIGHT, 0, "", RIGHT, 0},
    {"right mushroom, down open", 160, 80, RIGHT, 0, "R", DOWN_THEN_LEFT, 0},
    {"right segment, down open", 160, 80, RIGHT, 0, "r", DOWN_THEN_LEFT, 0},
    {"right edge, down open", 312, 80, RIGHT, 0, "", DOWN_THEN_LEFT, 0},
    {"right: zone, up open", 160, 152, RIGHT, 0, "RD", UP_THEN_LEFT, 1},
    {"right: left open", 160, 80, RIGHT, 0, "RD", LEFT, 0},
    {"right: bottom row boxed", 160, 192, RIGHT, 0, "RUL", CLIMB_LEFT, 0},
    {"right: bottom row at the left edge", 0, 192, RIGHT, 0, "RU", CLIMB_RIGHT, 0},
    {"right: rising, up open", 160, 160, RIGHT, 1, "R", UP_THEN_LEFT, 1},
    {"right: rising, down open", 160, 160, RIGHT, 1, "RU", DOWN_THEN_LEFT, 0},
    {"right: rising, left open", 160, 160, RIGHT, 1, "RUD", LEFT, 1},
    {"right: rising, boxed in the zone", 160, 160, RIGHT, 1, "RUDL", CLIMB_LEFT, 0},
    {"right: rising, boxed at the left edge", 0, 160, RIGHT, 1, "RUD", CLIMB_RIGHT, 0},
    {"right: rising, boxed above the zone", 160, 80, RIGHT, 1, "RDL", DIVE_LEFT, 1},
    {"right: rising, boxed at the left edge", 0, 80, RIGHT, 1, "RD", DIVE_RIGHT, 1},
    {"down-then-right done", 160, 88, DOWN_THEN_RIGHT, 0, "", RIGHT, 0},
    {"down-then-right done, right blocked", 160, 88, DOWN_THEN_RIGHT, 0, "R", DOWN_THEN_LEFT, 0},
    {"up-then-right done, right blocked", 160, 176, UP_THEN_RIGHT, 1, "R", UP_THEN_LEFT, 1},
    {"down-then-left done", 160, 88, DOWN_THEN_LEFT, 0, "", LEFT, 0},
    {"up-then-left done, left blocked", 160, 168, UP_THEN_LEFT, 1, "L", UP_THEN_RIGHT, 1},
    {"dive goes on through anything", 160, 96, DIVE_LEFT, 1, "LRUD", DIVE_RIGHT, 1},
    {"dive left ends at the bottom", 160, 192, DIVE_LEFT, 1, "LRU", UP_THEN_LEFT, 1},
    {"dive right goes on", 160, 96, DIVE_RIGHT, 0, "LRUD", DIVE_LEFT, 0},
    {"dive right ends at the bottom", 160, 192, DIVE_RIGHT, 1, "LRU", UP_THEN_RIGHT, 1},
    {"climb right goes on", 160, 152, CLIMB_RIGHT, 0, "LRUD", CLIMB_LEFT, 0},
    {"climb right ends at row 18", 160, 144, CLIMB_RIGHT, 0, "LRUD", DOWN_THEN_RIGHT, 0},
    {"climb left goes on", 160, 152, CLIMB_LEFT, 1, "LRUD", CLIMB_RIGHT, 1},
    {"climb left ends at row 18", 160, 144, CLIMB_LEFT, 0, "LRUD", DOWN_THEN_LEFT, 0},
};

TEST_F(Chain, HeadSteersOnEachBoundaryAndStepsAtOnce) {
    for (const SteerCase& c : steer_cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        // Two records are record 0 and the head under test, so no other segment can influence the
        // outcome.
        segment_count = 2;
        Segment& s = head(1, c.x, c.y, c.dir, c.rising);
        block(c.x, c.y, c.blocked);
        s.update();
        EXPECT_EQ(s.direction, c.expect_dir);
        EXPECT_EQ(s.rising, c.expect_rising);
        // Choosing and moving happen in the same update: the boundary sets eight steps and the
        // first is taken at once, leaving 7.
        EXPECT_EQ(s.steps_left, 7);
        Step st = step_of(c.expect_dir);
        EXPECT_EQ(s.x, c.x + st.dx);
        EXPECT_EQ(s.y, c.y + st.dy);
        // None of these cases may eat. The boxed heads whose outcome hangs on a random draw are
        // kept out of this table and tested separately below.
        EXPECT_EQ(redraw_count, 0);
    }
}

TEST_F(Chain, EnteringHeadTurnsDownOneWayOrTheOtherAndStopsRising) {
    std::set<int> seen;
    for (uint16_t seed = 0; seed < 40; ++seed) {
        SetUp();
        segment_count = 2;
        Segment& s = head(1, 80, 0, ENTER, 1);
        random_seed(seed);
        // The same single draw that update() is expected to make, taken in advance; seeding again
        // afterwards puts the generator back so both see the same number.
        uint8_t expect = uint8_t(3 + random_below(2));
        random_seed(seed);
        s.update();
        EXPECT_EQ(s.direction, expect);
        EXPECT_EQ(s.rising, 0);
        EXPECT_EQ(s.y, 1);
        seen.insert(s.direction);
    }
    // Guards the test itself: if all 40 seeds gave one direction, the other would never have been
    // checked.
    EXPECT_EQ(seen.size(), 2u);
}

// A head that cannot go anywhere: rising 0 eats the cell ahead or, rarely, dives.
struct BoxedCase {
    const char* name;
    int16_t x, y;
    uint8_t dir;
    const char* blocked;
    // Only the column is listed, since the eaten cell is in the head's own row.
    int eaten_column;
    // The two may point to different sides. In open columns the head eats straight ahead but dives
    // towards the other side; at an edge both point inwards, even if that means turning round to
    // eat.
    uint8_t eat_dir, dive_dir;
};

// Above the zone "LRD" is enough to box a head in, although the cell above is free, because it may
// not go up there. In the zone the cell above has to be blocked as well.
const BoxedCase boxed_cases[] = {
    {"left, open field", 160, 80, LEFT, "LRD", 19, LEFT, DIVE_RIGHT},
    {"left, in the zone", 160, 160, LEFT, "LRDU", 19, LEFT, DIVE_RIGHT},
    {"left, at the left edge", 0, 80, LEFT, "RD", 1, RIGHT, DIVE_RIGHT},
    {"left, at the right edge", 312, 80, LEFT, "LD", 38, LEFT, DIVE_LEFT},
    {"right, open field", 160, 80, RIGHT, "LRD", 21, RIGHT, DIVE_LEFT},
    {"right, at the right edge", 312, 80, RIGHT, "LD", 38, LEFT, DIVE_LEFT},
    {"right, at the left edge", 0, 80, RIGHT, "RD", 1, RIGHT, DIVE_RIGHT},
};

TEST_F(Chain, BoxedHeadEatsAheadNearlyAlwaysAndOtherwiseDives) {
    constexpr int trials = 2000;
    int dives = 0;
    for (const BoxedCase& c : boxed_cases) {
        SCOPED_TRACE(c.name);
        int case_dives = 0;
        segment_count = 2;
        for (uint16_t seed = 0; seed < trials; ++seed) {
            clear_field();
            Segment& s = head(1, c.x, c.y, c.dir, 0);
            block(c.x, c.y, c.blocked);
            random_seed(seed);
            // Draws 11 to 999 eat and draws 0 to 10 dive, so the draw taken here tells which
            // branch update() will go through once the seed is set again.
            bool eats = random_below(1000) > 10;
            random_seed(seed);
            s.update();
            if (eats) {
                ASSERT_EQ(s.direction, c.eat_dir) << seed;
                ASSERT_EQ(s.rising, 0);
                // The eaten mushroom is not removed directly but put on the redraw list. The list
                // counts from 1, so its first entry is redraw_list[1].
                ASSERT_EQ(redraw_count, 1);
                EXPECT_EQ(redraw_list[1].column, c.eaten_column);
                EXPECT_EQ(redraw_list[1].row, c.y / 8);
                EXPECT_EQ(redraw_list[1].value, 0);
            } else {
                ++case_dives;
                ASSERT_EQ(s.direction, c.dive_dir) << seed;
                // A dive switches the head to rising, while eating leaves rising at 0.
                ASSERT_EQ(s.rising, 1);
                ASSERT_EQ(redraw_count, 0);
            }
        }
        // Without this a case could pass although no seed ever took it through the diving branch.
        EXPECT_GT(case_dives, 0);
        dives += case_dives;
    }
    // About 11 draws in 1000 dive.
    int total = trials * int(std::size(boxed_cases));
    // Seven cases of 2000 trials make 14000, of which about 154 should dive. The bounds are 98 and
    // 210.
    EXPECT_GT(dives, total * 7 / 1000);
    EXPECT_LT(dives, total * 15 / 1000);
}

TEST_F(Chain, RisingHeadBoxedInNeverEats) {
    const struct {
        int16_t x;
        uint8_t dir, expect;
    } cases[] = {{160, LEFT, DIVE_RIGHT},
                 {312, LEFT, DIVE_LEFT},
                 {160, RIGHT, DIVE_LEFT},
                 {0, RIGHT, DIVE_RIGHT}};
    segment_count = 2;
    // The same boxed position as before but with rising set: for every seed the head must dive, so
    // the draw that decides about eating may have no say here.
    for (uint16_t seed = 0; seed < 300; ++seed) {
        for (const auto& c : cases) {
            clear_field();
            Segment& s = head(1, c.x, 96, c.dir, 1);
            block(c.x, 96, "LRD");
            random_seed(seed);
            s.update();
            ASSERT_EQ(s.direction, c.expect);
            ASSERT_EQ(redraw_count, 0);
            ASSERT_EQ(s.rising, 1);
        }
    }
}

// Boxed in at the right edge while moving left in climbing mode: the whole climb or dive
// zigzags between columns 38 and 39 and never leaves the grid.
TEST_F(Chain, ClimbOrDiveFromTheRightEdgeStaysInTheGrid) {
    // From y 176 to 144 is four legs of eight pixels, from 80 to 192 is fourteen. Each leg swaps
    // between x 312 and 304, starting leftwards, so the last one runs right and the closing turn
    // is a THEN_RIGHT code.
    const struct {
        int16_t y;
        uint8_t first, last;
        int16_t end_y;
    } cases[] = {{176, CLIMB_LEFT, DOWN_THEN_RIGHT, 144}, {80, DIVE_LEFT, UP_THEN_RIGHT, 192}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.y);
        SetUp();
        segment_count = 2;
        Segment& s = head(1, 312, c.y, LEFT, 1);
        block(312, c.y, "LUD");
        s.update();
        ASSERT_EQ(s.direction, c.first);
        int frames = 1;
        // The frame limit keeps a head that never finishes from hanging the test; the check after
        // the loop then reports it.
        while (s.direction != c.last && frames < 400) {
            s.update();
            ++frames;
            ASSERT_GE(s.x, 304);
            ASSERT_LE(s.x, 312);
        }
        ASSERT_EQ(s.direction, c.last);
        // The update that ends the climb or dive also takes the first step of the new direction,
        // so y is already one pixel past the end row: 145 for the climb, 191 for the dive.
        EXPECT_EQ(s.y, c.end_y + step_of(c.last).dy);
        EXPECT_EQ(s.x, 312); // an even number of legs brings it back to column 39
    }
}

TEST_F(Chain, EatenMushroomGoesAtTheNextFrameAndTheHeadMovesIn) {
    segment_count = 2;
    Segment& s = head(1, 160, 80, LEFT, 0);
    block(160, 80, "LRD");
    uint16_t seed = 0;
    for (;; ++seed) { // a seed whose draw eats
        random_seed(seed);
        if (random_below(1000) > 10) break;
    }
    random_seed(seed);
    s.update();
    ASSERT_EQ(redraw_count, 1);
    EXPECT_EQ(grid_cell(19, 10), 4); // still there until the list is drawn
    Playfield::draw_redraw_list();
    EXPECT_EQ(grid_cell(19, 10), 0);
    // The steering update took the first of eight steps. Seven more finish the cell, from x 160 to
    // 152, which is the column of the eaten mushroom.
    for (int i = 0; i < 7; ++i)
        s.update();
    EXPECT_EQ(s.x, 152);
    EXPECT_EQ(s.steps_left, 0);
}

TEST_F(Chain, SteeringStillSeesAMushroomWhoseRemovalIsOnlyPending) {
    segment_count = 2;
    grid_cell(19, 10) = 1;
    // Queues the removal but leaves mushroom_grid alone. Steering reads the grid, not the list, so
    // until the list is drawn the head still turns away from this cell.
    append_redraw(19, 10, 0); // as a shot's last hit earlier in the frame
    Segment& s = head(1, 160, 80, LEFT, 0);
    s.update();
    EXPECT_EQ(s.direction, DOWN_THEN_RIGHT);

    Playfield::draw_redraw_list();
    // This is record 1 again, put back at the same boundary, so the redrawn grid is the only thing
    // that differs from the first try.
    Segment& t = head(1, 160, 80, LEFT, 0);
    t.update();
    EXPECT_EQ(t.direction, LEFT);
}

TEST_F(Chain, FollowersReplayTheirLeadersPathOneCellBehind) {
    segment_count = 10;
    random_seed(31);
    setup_chain();
    const int16_t x0 = segments[1].x;
    const int c0 = x0 / 8;
    // A corridor five cells wide, so the chain sweeps down through many turns.
    for (int row = 1; row < 18; ++row) {
        // The walls stand three columns to either side. If one would fall outside the grid it is
        // left out and the screen edge takes its place, so the corridor is narrower for a start
        // near the side.
        if (c0 - 3 >= 0) grid_cell(c0 - 3, row) = 4;
        if (c0 + 3 < grid_columns) grid_cell(c0 + 3, row) = 4;
    }
    std::vector<std::vector<std::pair<int, int>>> trail(segment_count);
    int frames = 0;
    while (segments[1].y < 136 && frames < 2000) {
        frame();
        ++frames;
        for (int i = 1; i < segment_count; ++i)
            trail[i].push_back({segments[i].x, segments[i].y});
        // The head begins with a full cell of downward steps, so in the first eight frames y
        // equals the frame number and x does not change.
        if (frames <= 8) {
            ASSERT_EQ(segments[1].x, x0);
            ASSERT_EQ(segments[1].y, frames);
        }
        // Every segment below the status line, and only those, marks its cell.
        std::set<int> marked, held;
        // The grid is stored column by column with 25 rows each, so 1000 entries cover 40 columns
        // and a cell's index is column * 25 + row. The held set below is built with the same
        // formula.
        for (int k = 0; k < 1000; ++k)
            if (segment_grid[k]) marked.insert(k);
        for (int i = 1; i < segment_count; ++i)
            if (segments[i].y > 7) held.insert((segments[i].x >> 3) * 25 + (segments[i].y >> 3));
        ASSERT_EQ(marked, held) << "frame " << frames;
    }
    ASSERT_LT(frames, 2000);
    // Dropping straight down would take 136 frames. More than 200 proves that the chain really
    // swept sideways and had turns to copy.
    ASSERT_GT(frames, 200);
    for (int i = 2; i < segment_count; ++i) {
        // Eight frames are one cell. For record 2 at t 8, nine updates have brought it from y -8
        // to 1, where the head stood after its first update at t 0.
        for (int t = 8; t < frames; ++t) {
            ASSERT_EQ(trail[i][t], trail[i - 1][t - 8]) << "segment " << i << " frame " << t;
        }
    }
    // No head was boxed in and ate its way out, so the corridor walls stayed whole for the entire
    // run.
    EXPECT_EQ(redraw_count, 0);
}

struct ShotCase {
    const char* name;
    int16_t x, y; // where the segment stands after its step
    // Measured from the place after the step, not from where the segment starts.
    int16_t shot_dx, shot_dy;
    bool hit;
    int16_t column, row; // of the mushroom left behind
};

const ShotCase shot_cases[] = {
    {"y 1 leaves row 1", 100, 1, 2, 7, true, 12, 1},
    {"y 2 leaves row 1", 100, 2, 2, 6, true, 12, 1},
    {"y 3 leaves row 1", 100, 3, 2, 5, true, 12, 1},
    {"y 4 leaves row 1", 100, 4, 2, 5, true, 12, 1},
    {"y 5 leaves row 1", 100, 5, 2, 5, true, 12, 1},
    {"y 13 rounds to row 2", 101, 13, 0, 0, true, 13, 2},
    {"bottom-right corner", 100, 100, 7, 7, true, 12, 12},
    {"bottom row", 312, 192, 3, 7, true, 39, 24},
    {"right of the box", 100, 100, 8, 0, false, 0, 0},
    {"below the box", 100, 100, 0, 8, false, 0, 0},
    {"left of the box", 100, 100, -1, 3, false, 0, 0},
    {"above the box", 100, 100, 3, -1, false, 0, 0},
    {"tested after the step", 100, 100, -1, 0, false, 0, 0},
};

TEST_F(Chain, ShotSegmentScoresLeavesAMushroomAndIsErased) {
    for (const ShotCase& c : shot_cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        segment_count = 2;
        // The segment starts one pixel to the left and steps onto the listed place. A shot at
        // offset -1 is thus inside the box before the step and outside after it, which proves that
        // the step comes first.
        Segment& s = head(1, int16_t(c.x - 1), c.y, RIGHT, 0);
        s.steps_left = 4; // mid-cell: it only steps
        segments_left = 5;
        score = 1000;
        // Chosen so that the 200 points carry the counter past 50000. The hit must only add,
        // giving 50100; it may not act on the counter.
        extra_man_points = 49900;
        shot_x = int16_t(c.x + c.shot_dx);
        shot_y = int16_t(c.y + c.shot_dy);
        shot_active = 1;
        player_x = c.x; // a shot segment does not touch the player
        player_y = c.y;
        s.update();
        // A hit clears shot_active but leaves the position alone, so segments updated later in the
        // same frame can still be hit by this shot.
        EXPECT_EQ(shot_x, c.x + c.shot_dx);
        EXPECT_EQ(shot_y, c.y + c.shot_dy);
        if (!c.hit) {
            EXPECT_EQ(s.alive, 1);
            EXPECT_EQ(segments_left, 5);
            EXPECT_EQ(score, 1000u);
            EXPECT_EQ(shot_active, 1);
            EXPECT_EQ(redraw_count, 0);
            // The player stands exactly on the segment, so a missed segment must touch. That makes
            // the 0 expected after a hit meaningful.
            EXPECT_EQ(player_hit, 1);
            continue;
        }
        EXPECT_EQ(s.alive, 0);
        EXPECT_EQ(segments_left, 4);
        EXPECT_EQ(score, 1200u);
        EXPECT_EQ(extra_man_points, 50100u);
        EXPECT_EQ(shot_active, 0);
        EXPECT_EQ(player_hit, 0);
        EXPECT_GT(effect_count, 0); // the hit tune is queued
        ASSERT_EQ(redraw_count, 1);
        EXPECT_EQ(redraw_list[1].column, c.column);
        EXPECT_EQ(redraw_list[1].row, c.row);
        EXPECT_EQ(redraw_list[1].value, 4);
        // The box is restored below the status line; the status line is left alone.
        for (int r = 0; r < 8; ++r) {
            for (int k = 0; k < 8; ++k) {
                int i = (c.y + r) * screen_width + c.x + k;
                if (c.y + r <= 7)
                    EXPECT_EQ(screen[i], screen_marker) << r << "," << k;
                else
                    EXPECT_EQ(screen[i], background_buffer[i]) << r << "," << k;
            }
        }
    }
}

TEST_F(Chain, TwoSegmentsOverTheShotPointAreBothShot) {
    segment_count = 4;
    // After its step this one covers x 101 to 108 and y 97 to 104, and the second covers x 103 to
    // 110 and y 100 to 107. The shot at (106, 101) lies in both, and the third segment is far
    // away.
    Segment& a = head(1, 100, 96, DIVE_RIGHT, 1);
    a.steps_left = 5;
    Segment& b = head(2, 104, 100, LEFT, 0);
    b.steps_left = 4;
    b.leader = &segments[1];
    Segment& c = head(3, 200, 100, RIGHT, 0);
    c.steps_left = 4;
    c.leader = &segments[2];
    segments_left = 3;
    shot_x = 106;
    shot_y = 101;
    shot_active = 1;
    frame();
    EXPECT_EQ(a.alive, 0);
    EXPECT_EQ(b.alive, 0);
    EXPECT_EQ(c.alive, 1);
    EXPECT_EQ(segments_left, 1);
    EXPECT_EQ(score, 400u);
    EXPECT_EQ(extra_man_points, 400u);
    // Each of the two shot segments queues its own mushroom, just as each scores its own 200
    // points.
    EXPECT_EQ(redraw_count, 2);
}

TEST_F(Chain, FollowerOfAShotSegmentFinishesItsCellThenSteers) {
    segment_count = 4;
    // Three segments running right along row 10, each one cell behind the other.
    for (int i = 1; i <= 3; ++i) {
        Segment& s = head(i, int16_t(96 - 8 * (i - 1)), 80, RIGHT, 1);
        s.steps_left = 8;
        s.leader = &segments[i - 1];
        // Deliberately different from what steering would choose, so the direction at the next
        // boundary tells whether a segment followed or steered.
        s.next_direction = DOWN_THEN_LEFT; // what following would take next
    }
    frame();
    frame();
    // The shot is placed only after two frames, so the head has taken three of its eight steps
    // when it is hit and the follower is caught in the middle of its cell.
    shot_x = 100;
    shot_y = 82;
    shot_active = 1;
    frame(); // the head reaches x 99 and is shot
    ASSERT_EQ(segments[1].alive, 0);
    shot_x = no_shot;
    Segment& s = segments[2];
    // A dead leader does not interrupt a cell that has been started. The follower keeps its
    // direction for the five steps left, ending at x 96.
    for (int f = 4; f <= 8; ++f) {
        frame();
        EXPECT_EQ(s.direction, RIGHT);
        EXPECT_EQ(s.x, 88 + f);
        EXPECT_EQ(s.y, 80);
    }
    EXPECT_EQ(s.steps_left, 0);
    // On the boundary the second segment sees that its leader is dead and steers, so the stored
    // DOWN_THEN_LEFT is dropped in favour of the open way to the right.
    frame(); // now a head: the way right is open, and it keeps going
    EXPECT_EQ(s.direction, RIGHT);
    EXPECT_EQ(s.x, 97);
    EXPECT_EQ(s.y, 80);
    // Its own follower goes on following.
    EXPECT_EQ(segments[3].direction, DOWN_THEN_LEFT);
    // Segment 3 has just taken up its stored direction and then noted the one its leader chose
    // earlier in this same frame.
    EXPECT_EQ(segments[3].next_direction, RIGHT);
}

TEST_F(Chain, TouchIsStrictInBothAxes) {
    // Both distances must be below 7, so 6 and -6 together touch, while a 7 on either axis alone
    // is enough to miss. Offsets count from (100, 150), where the segment stands after its step.
    const struct {
        int dx, dy;
        bool touch;
    } cases[] = {{0, 0, true},   {6, 0, true},  {7, 0, false}, {-6, 0, true},
                 {-7, 0, false}, {0, 6, true},  {0, 7, false}, {0, -6, true},
                 {0, -7, false}, {6, -6, true}, {7, 7, false}, {-6, 7, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy));
        SetUp();
        segment_count = 2;
        Segment& s = head(1, 99, 150, RIGHT, 0);
        s.steps_left = 4;
        player_x = int16_t(100 + c.dx);
        player_y = int16_t(150 + c.dy);
        s.update();
        EXPECT_EQ(player_hit, c.touch ? 1 : 0);
    }
}

TEST_F(Chain, DeadRecordKeepsClearingItsLastCell) {
    segment_count = 2;
    Segment& s = head(1, 40, 80, RIGHT, 0);
    s.alive = 0;
    // Cell (5, 10) is the one at (40, 80). Steering treats a marked cell as blocked, so a shot
    // segment's cell has to be cleared or heads would turn away from nothing.
    segment_cell(5, 10) = 1;
    s.update();
    EXPECT_EQ(segment_cell(5, 10), 0);
    EXPECT_EQ(s.x, 40); // and does not move
    // Marked a second time to show that the clearing happens on every update of a dead record, not
    // just on the first.
    segment_cell(5, 10) = 1;
    s.update();
    EXPECT_EQ(segment_cell(5, 10), 0);
}

struct DrawCase {
    const char* name;
    uint8_t dir;
    // The value before the step. It picks the image in the vertical turns: 8 to 5 show the first
    // half, 4 to 1 the second.
    int8_t steps_left;
    int16_t x, y;
    const uint8_t* image;
    int restore_row;    // offset from the old y, -1 none
    int restore_column; // offset from the old x, -1 none
};

// A one-pixel step uncovers just the trailing edge of the old box: column 7 going left, column 0
// going right, row 0 going down, row 7 going up, and one of each on a diagonal. The other pixels
// are overwritten by the new image.
const DrawCase draw_cases[] = {
    {"left", LEFT, 8, 100, 100, segment_left_image, -1, 7},
    {"right", RIGHT, 3, 100, 100, segment_right_image, -1, 0},
    {"down-then-right, first half", DOWN_THEN_RIGHT, 5, 100, 100, segment_down_image_a, 0, -1},
    {"down-then-right, second half", DOWN_THEN_RIGHT, 4, 100, 100, segment_down_image_b, 0, -1},
    {"down-then-left, first half", DOWN_THEN_LEFT, 8, 100, 100, segment_down_image_b, 0, -1},
    {"down-then-left, second half", DOWN_THEN_LEFT, 1, 100, 100, segment_down_image_a, 0, -1},
    {"up-then-right, first half", UP_THEN_RIGHT, 6, 100, 160, segment_up_image_a, 7, -1},
    {"up-then-right, second half", UP_THEN_RIGHT, 3, 100, 160, segment_up_image_b, 7, -1},
    {"up-then-left, first half", UP_THEN_LEFT, 5, 100, 160, segment_up_image_b, 7, -1},
    {"up-then-left, second half", UP_THEN_LEFT, 4, 100, 160, segment_up_image_a, 7, -1},
    {"dive left", DIVE_LEFT, 6, 100, 100, segment_down_image_a, 0, 7},
    {"dive right", DIVE_RIGHT, 2, 100, 100, segment_down_image_b, 0, 0},
    {"enter", ENTER, 7, 100, 100, segment_left_image, 0, -1},
    {"climb right", CLIMB_RIGHT, 8, 100, 160, segment_up_image_b, 7, 0},
    {"climb left", CLIMB_LEFT, 1, 100, 160, segment_up_image_a, 7, 7},
    {"left from the right edge", LEFT, 8, 312, 100, segment_left_image, -1, 7},
    {"right from the left edge", RIGHT, 8, 0, 100, segment_right_image, -1, 0},
    {"entering under the status line", ENTER, 6, 40, 2, segment_left_image, 0, -1},
    {"entering from above the screen", ENTER, 6, 40, -5, segment_left_image, 0, -1},
    {"entering the field's first row", ENTER, 1, 40, 7, segment_left_image, 0, -1},
    {"left beside the status line", LEFT, 5, 40, 4, segment_left_image, -1, 7},
};

TEST_F(Chain, MoveRestoresWhatItLeavesAndDrawsBelowTheStatusLine) {
    const uint8_t* images[] = {segment_right_image,  segment_left_image, segment_down_image_a,
                               segment_down_image_b, segment_up_image_a, segment_up_image_b};
    // If two images were the same, drawing the wrong one would go unnoticed, so the table only
    // proves something once all six are known to differ.
    for (auto* a : images) {
        for (auto* b : images) {
            if (a != b) {
                ASSERT_NE(std::memcmp(a, b, 64), 0) << "two segment images alike";
            }
        }
    }

    std::vector<uint8_t> expect(frame_bytes);
    for (const DrawCase& c : draw_cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        Segment& s = head(1, c.x, c.y, c.dir, 0);
        s.steps_left = c.steps_left;
        // Calls move() directly, so no steering, shot or touch can interfere and only the step and
        // its drawing are measured.
        s.move(c.dir);
        Step st = step_of(c.dir);
        ASSERT_EQ(s.x, c.x + st.dx);
        ASSERT_EQ(s.y, c.y + st.dy);

        std::fill(expect.begin(), expect.end(), screen_marker);
        auto restore = [&](int px, int py) {
            // Rows 0 to 7 are the status line, and a segment entering from above has negative rows
            // as well. Both are left out, which also keeps the index inside the buffer.
            if (py > 7) expect[py * 320 + px] = background_at(py * 320 + px);
        };
        for (int k = 0; k < 8; ++k) {
            if (c.restore_row >= 0) restore(c.x + k, c.y + c.restore_row);
            if (c.restore_column >= 0) restore(c.x + c.restore_column, c.y + k);
        }
        for (int r = 0; r < 8; ++r) {
            int py = s.y + r;
            if (py <= 7) continue;
            for (int k = 0; k < 8; ++k) {
                int i = py * 320 + s.x + k;
                uint8_t p = c.image[r * 8 + k];
                // Zero bytes of the image show the background, so the new box is written
                // completely.
                expect[i] = p ? p : background_at(i);
            }
        }
        // Comparing the full screen also catches stray writes far away from the segment.
        for (int i = 0; i < int(frame_bytes); ++i) {
            ASSERT_EQ(screen[i], expect[i]) << "pixel " << i % 320 << "," << i / 320;
        }
    }
}

// Many lives of chains over random fields, shot at random points: every live segment must
// stay on the grid, and on every boundary on the lattice.
TEST_F(Chain, LongRunsOverRandomFieldsStayOnTheGrid) {
    random_seed(2024);
    const int16_t counts[] = {10, 30, 101, 10, 60, 101, 10, 20, 45, 101};
    long climbs = 0, dives = 0, eats = 0, hits = 0, levels = 0;
    for (int16_t count : counts) {
        std::memset(mushroom_grid, 0, sizeof mushroom_grid);
        // Between 5 and 24 percent of the cells in rows 1 to 23 get a mushroom, so the heads meet
        // both open fields and crowded ones.
        int density = 5 + random_below(20);
        for (int c = 0; c < grid_columns; ++c)
            for (int r = 1; r < 24; ++r)
                if (random_below(100) < density) grid_cell(c, r) = uint8_t(1 + random_below(5));
        segment_count = count;
        setup_chain();
        for (int f = 0; f < 6000; ++f) {
            // Drawn before the segments move, so mushrooms eaten or left behind in the last frame
            // are in the grid when the heads steer.
            Playfield::draw_redraw_list();
            // Now and then a shot aimed at a segment, otherwise at random points.
            bool firing = random_below(2) == 0;
            shot_x = firing ? random_below(320) : no_shot;
            shot_y = int16_t(8 + random_below(184));
            const Segment& target = segments[1 + random_below(int16_t(count - 1))];
            if (random_below(40) == 0 && target.alive && target.y >= 8) {
                // Aims near the middle of the box. A step shifts the segment by at most one pixel
                // on each axis, so the shot is still inside when the hit is tested. Random points
                // alone would hit much less often.
                shot_x = int16_t(target.x + 3);
                shot_y = int16_t(target.y + 4);
                firing = true;
            }
            shot_active = firing;
            int16_t left_before = segments_left;
            frame();
            // One shot can take several segments in a frame, so the hits are counted from the drop
            // in segments_left.
            hits += left_before - segments_left;
            for (int k = 1; k <= redraw_count; ++k) {
                const RedrawEntry& e = redraw_list[k];
                ASSERT_GE(e.column, 0);
                ASSERT_LT(e.column, grid_columns);
                // Row 0 lies under the status line, so no mushroom may be placed or eaten there.
                ASSERT_GE(e.row, 1);
                ASSERT_LT(e.row, grid_rows);
                ASSERT_TRUE(e.value == 0 || e.value == 4);
                eats += e.value == 0;
            }
            for (int i = 1; i < segment_count; ++i) {
                const Segment& s = segments[i];
                // Dead records stay where they were shot and are not held to the rules of moving
                // segments.
                if (!s.alive) continue;
                ASSERT_GE(s.x, 0) << "segment " << i << " frame " << f;
                ASSERT_LE(s.x, 312) << "segment " << i << " frame " << f;
                // There is no lower bound for y because followers wait above the screen: with a
                // count of 101 the last one starts at y -792.
                ASSERT_LE(s.y, 192) << "segment " << i << " frame " << f;
                ASSERT_GE(s.steps_left, 0);
                // The 8 set at a boundary or by setup_chain() never outlasts an update, since a
                // step is taken straight away.
                ASSERT_LE(s.steps_left, 7);
                if (s.steps_left == 0) {
                    ASSERT_EQ(s.x % 8, 0);
                    ASSERT_EQ(s.y % 8, 0);
                }
                // The range check relies on LEFT being the lowest direction code and CLIMB_LEFT
                // the highest.
                ASSERT_GE(s.direction, LEFT);
                ASSERT_LE(s.direction, CLIMB_LEFT);
                // Counts segments per frame, so a single climb over one cell adds several.
                climbs += s.direction == CLIMB_LEFT || s.direction == CLIMB_RIGHT;
                dives += s.direction == DIVE_LEFT || s.direction == DIVE_RIGHT;
            }
            if (segments_left == 0) {
                ++levels;
                // A new chain starts on the same field, with the mushrooms of the chain before it
                // still standing, so the field changes as the run goes on.
                setup_chain();
            }
        }
    }
    // The run went through every kind of move.
    EXPECT_GT(climbs, 0);
    // These totals guard the run itself: the range checks would also pass if no segment ever
    // dived, ate or was shot.
    EXPECT_GT(dives, 0);
    EXPECT_GT(eats, 0);
    EXPECT_GT(hits, 50);
    EXPECT_GT(levels, 3);
}

} // namespace
