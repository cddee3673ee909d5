// The shooter's moves and probe points, its drawing, the shot's flight and the loss of a man.
#include "game/player.h"

#include <gtest/gtest.h>

#include <cstring>

#include "game/game_run.h"
#include "game/game_state.h"
#include "game/player_art.h"
#include "game/playfield.h"
#include "machine/testing.h"
#include "machine/video.h"
#include "platform/sound.h"
#include "platform/video.h"

namespace {

// Drives player_step one call at a time and checks what it leaves in the game's globals and on the
// screen. SetUp brings the shared state to a known start: an empty grid, no shot, three men and a
// screen equal to background_buffer. A test then places the shooter and the mouse, sets the button
// or player_hit, steps, and compares pixels with an image or with the background. Tests that loop
// over cases must reset by hand what an earlier case changed, because SetUp runs once per test.
class PlayerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        machine::testing::reset_machine();
        set_video_mode(machine::mode_vga_256);
        // The queues outlive a test, so they are allocated once per process; the counters are
        // cleared so that a later effect_count above 0 proves a new sound.
        if (effect_queue == nullptr) alloc_sound_queues();
        effect_count = effect_pos = 0;
        std::memset(mushroom_grid, 0, sizeof mushroom_grid);
        redraw_count = 0;
        // A background with a pattern, so that restored pixels can be told apart.
        for (uint32_t i = 0; i < frame_bytes; ++i)
            background_buffer[i] = uint8_t(200 + i % 7);
        std::memcpy(screen, background_buffer, frame_bytes);
        shot_active = 0;
        // The same idle values that player_step leaves behind when a shot ends.
        shot_x = no_shot;
        shot_y = 1;
        player_image = player_loaded_image;
        player_hit = 0;
        player_can_die = 1;
        men_left = 3;
        wave_running = 1;
        score = 0;
        extra_man_points = 0;
        mouse_for_play();
    }

    // Puts the shooter at (x, y) and the mouse on target pixel (tx, ty).
    static void place(int16_t x, int16_t y, int tx, int ty) {
        player_x = x;
        player_y = y;
        // The mouse is a target, not a position: a step brings the shooter at most one pixel
        // nearer on each axis.
        machine::testing::move_mouse(tx, ty);
    }

    static void steps(int n) {
        for (int i = 0; i < n; ++i)
            player_step();
    }

    static bool shows_image_at(const uint8_t* image, int x, int y, int w, int h) {
        for (int r = 0; r < h; ++r) {
            for (int c = 0; c < w; ++c) {
                int at = (y + r) * 320 + x + c;
                // Colour 0 in an image is transparent, so the background must show there, not
                // whatever was on the screen before.
                uint8_t want = image[r * w + c] ? image[r * w + c] : background_buffer[at];
                if (screen[at] != want) return false;
            }
        }
        return true;
    }

    static bool restored(int x, int y, int w, int h) {
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c) {
                int at = (y + r) * 320 + x + c;
                if (screen[at] != background_buffer[at]) return false;
            }
        return true;
    }
};

// Cells are 8 pixels wide and high, and sideways moves look at the shooter's row 3. At y 160 that
// is pixel row 163, in grid row 20, so the cell blocks. At y 165 it is 168, in row 21, and at y
// 155 it is 158, in row 19: both pass, although the box overlaps row 20.
TEST_F(PlayerTest, MovesAreBlockedOnlyAtTheProbePoints) {
    struct Case {
        const char* what;
        int16_t x, y;    // start
        int tx, ty;      // mouse target, screen pixels
        int column, row; // the occupied cell
        int n;           // steps
        int16_t end_x, end_y;
    };
    const Case cases[] = {
        {"right, blocked beside row 3", 100, 160, 130, 160, 13, 20, 10, 100, 160},
        {"right, a cell beside the top row only", 100, 165, 130, 165, 13, 20, 10, 110, 165},
        {"right, a cell beside the bottom row only", 100, 155, 130, 155, 13, 20, 10, 110, 155},
        {"left, blocked beside row 3", 100, 160, 60, 160, 12, 20, 10, 100, 160},
        {"left, stops flush", 110, 160, 60, 160, 12, 20, 20, 104, 160},
        {"down, stops with its lower half over the cell", 100, 160, 100, 190, 12, 21, 20, 100, 164},
        {"up, stops flush under the cell", 100, 170, 100, 144, 12, 19, 20, 100, 160},
        {"down probes column 3: a cell under column 0 does not block", 93, 160, 93, 190, 11, 21, 40,
         93, 190},
        {"diagonal, free", 100, 160, 110, 170, 30, 20, 1, 101, 161},
        {"any value blocks: hardened", 100, 160, 130, 160, 13, 20, 10, 100, 160},
    };
    // Runs 1 to 5 and round again, one value per case. The tenth case thus gets 5, the hardened
    // mushroom its name speaks of; a case inserted before it would shift that.
    uint8_t value = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::memset(mushroom_grid, 0, sizeof mushroom_grid);
        grid_cell(c.column, c.row) = value;
        value = uint8_t(value % 5 + 1);
        place(c.x, c.y, c.tx, c.ty);
        steps(c.n);
        EXPECT_EQ(player_x, c.end_x);
        EXPECT_EQ(player_y, c.end_y);
    }
}

TEST_F(PlayerTest, EachMoveRestoresTheLineTheImageLeft) {
    struct Case {
        const char* what;
        int dx, dy;
        int line_x, line_y, line_w, line_h; // relative to the old position
    };
    // A move right from x 150 covers 151 to 158, so the old column 0 is what must be restored; a
    // move left uncovers column 7. Rows behave the same way.
    const Case cases[] = {
        {"right", 1, 0, 0, 0, 1, 8},
        {"left", -1, 0, 7, 0, 1, 8},
        {"down", 0, 1, 0, 0, 8, 1},
        {"up", 0, -1, 0, 7, 8, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::memcpy(screen, background_buffer, frame_bytes);
        const int16_t x = 150, y = 170;
        // The target lies ten pixels off on one axis and level on the other, so that one step
        // moves in a single direction.
        place(x, y, x + 10 * c.dx, y + 10 * c.dy);
        // Something drawn over the shooter's box and around it.
        for (int r = -1; r <= 8; ++r)
            std::memset(screen + (y + r) * 320 + x - 1, 3, 10);
        player_step();
        EXPECT_EQ(player_x, x + c.dx);
        EXPECT_EQ(player_y, y + c.dy);
        EXPECT_TRUE(shows_image_at(player_loaded_image, player_x, player_y, 8, 8));
        EXPECT_TRUE(restored(x + c.line_x, y + c.line_y, c.line_w, c.line_h));
    }
}

TEST_F(PlayerTest, TheBottomRowShooterDrawsNothingBelowTheScreen) {
    // Rows 192 to 199 are the last on the screen, and x 0 and 312 its two edges. The mouse is on
    // the shooter, so it stays put.
    place(0, 192, 0, 192);
    player_step();
    EXPECT_TRUE(shows_image_at(player_loaded_image, 0, 192, 8, 8));
    place(312, 192, 312, 192);
    player_step();
    EXPECT_TRUE(shows_image_at(player_loaded_image, 312, 192, 8, 8));
}

TEST_F(PlayerTest, ShotStartsAboveTheShooterAndClimbsToRowEight) {
    place(158, 192, 158, 192);
    machine::testing::press_button(0, true);
    player_step();
    EXPECT_EQ(shot_active, 1);
    // Three pixels right of the shooter's x and one above its y: 158 + 3 and 192 - 1.
    EXPECT_EQ(shot_x, 161);
    EXPECT_EQ(shot_y, 191);
    EXPECT_EQ(player_image, player_empty_image);
    EXPECT_TRUE(shows_image_at(player_empty_image, 158, 192, 8, 8));
    EXPECT_TRUE(restored(161, 184, 2, 8)) << "not drawn until the next step";
    EXPECT_GT(effect_count, 0) << "the shot's tune";

    // Released here, or the step that ends the shot would fire the next one at once.
    machine::testing::press_button(0, false);
    player_step();
    EXPECT_EQ(shot_y, 190);
    // Its lower rows lie over the shooter, which is redrawn after it.
    EXPECT_TRUE(shows_image_at(shot_image, 161, 190, 2, 2));

    // The shot climbs one row a step and is still alive at row 8, just below the status line; the
    // step after that ends it.
    while (shot_y > 8)
        player_step();
    EXPECT_EQ(shot_active, 1);
    EXPECT_TRUE(shows_image_at(shot_image, 161, 8, 2, 8));
    EXPECT_TRUE(restored(161, 16, 2, 176)) << "the rows it left";

    player_step();
    EXPECT_EQ(shot_x, no_shot);
    EXPECT_EQ(shot_y, 1);
    EXPECT_EQ(shot_active, 0);
    EXPECT_EQ(player_image, player_loaded_image);
    EXPECT_TRUE(restored(161, 8, 2, 8));
}

TEST_F(PlayerTest, HeldButtonFiresAgainOnTheStepAfterTheShotEnds) {
    place(100, 192, 100, 192);
    machine::testing::press_button(0, true);
    player_step();
    while (shot_y > 8)
        player_step();
    player_x = 120; // the shooter has moved meanwhile
    // One step does both jobs: it must erase the old shot at 103 before shot_x is overwritten with
    // 120 + 3.
    player_step();
    EXPECT_TRUE(restored(103, 8, 2, 8)) << "the old shot is removed";
    EXPECT_EQ(shot_active, 1);
    EXPECT_EQ(shot_x, 123);
    EXPECT_EQ(shot_y, 191);
}

TEST_F(PlayerTest, ShotTakenByACreatureIsRemovedByTheNextStep) {
    place(100, 192, 100, 192);
    machine::testing::press_button(0, true);
    steps(20);
    int16_t x = shot_x, y = shot_y;
    // Only the flag is cleared. shot_x and shot_y keep the place, which is how the next step knows
    // what to erase.
    shot_active = 0; // a creature took it
    EXPECT_TRUE(shows_image_at(shot_image, x, y, 2, 8));
    machine::testing::press_button(0, false);
    player_step();
    EXPECT_EQ(shot_x, no_shot);
    EXPECT_EQ(shot_active, 0);
    EXPECT_TRUE(restored(x, y, 2, 8));
}

TEST_F(PlayerTest, ShotChipsMushroomsAndStopsUnchangedAtAHardenedOne) {
    struct Case {
        uint8_t value;
        bool chipped;
    };
    // 1 and 4 are the ends of the range that chips; 5 is hardened.
    const Case cases[] = {{1, true}, {4, true}, {5, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.value));
        std::memset(mushroom_grid, 0, sizeof mushroom_grid);
        redraw_count = 0;
        score = 0;
        extra_man_points = 0;
        std::memcpy(screen, background_buffer, frame_bytes);
        // The value goes into the grid without being painted, so the background pattern is still
        // what restored() expects here later.
        grid_cell(20, 10) = c.value; // pixels 160..167 by 80..87, in the shot's column 161
        place(158, 192, 158, 192);
        machine::testing::press_button(0, true);
        player_step();
        machine::testing::press_button(0, false);
        int16_t reached = 0;
        // From 191 to the top takes fewer than 200 steps, so a shot that missed would end with a
        // wrong reached instead of looping on.
        for (int i = 0; i < 200 && shot_x != no_shot; ++i) {
            reached = shot_y;
            player_step();
        }
        // The cell is found from the shot's row 3: shot_y 84 puts that row at 87.
        EXPECT_EQ(reached, 85) << "the last row before the step that hit";
        EXPECT_EQ(shot_active, 0);
        EXPECT_EQ(shot_x, no_shot);
        EXPECT_EQ(player_image, player_loaded_image);
        // Nine rows cover the shot at 85 as well as at 84.
        EXPECT_TRUE(restored(161, 84, 2, 9));
        EXPECT_EQ(grid_cell(20, 10), c.value) << "the grid changes at the next drain";
        if (c.chipped) {
            ASSERT_EQ(redraw_count, 1);
            // The list's first entry is in slot 1, not 0.
            EXPECT_EQ(redraw_list[1].column, 20);
            EXPECT_EQ(redraw_list[1].row, 10);
            EXPECT_EQ(redraw_list[1].value, c.value - 1);
            EXPECT_EQ(score, 1u);
            EXPECT_EQ(extra_man_points, 1);
        } else {
            EXPECT_EQ(redraw_count, 0);
            EXPECT_EQ(score, 0u);
            EXPECT_EQ(extra_man_points, 0);
        }
    }
}

TEST_F(PlayerTest, TouchTakesAManOnlyWhenThePlayerCanDie) {
    struct Case {
        int16_t can_die;
        int16_t hit_after, men_after, wave_after;
        int16_t x_after;
    };
    const Case cases[] = {{1, 0, 2, 0, 100}, {0, 1, 3, 1, 101}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.can_die);
        men_left = 3;
        wave_running = 1;
        player_can_die = c.can_die;
        // The mouse is to the right, so a step that does move shows as x 101.
        place(100, 170, 140, 170);
        player_hit = 1;
        player_step();
        EXPECT_EQ(player_hit, c.hit_after);
        EXPECT_EQ(men_left, c.men_after);
        EXPECT_EQ(wave_running, c.wave_after);
        EXPECT_EQ(player_x, c.x_after) << "the step that takes a man does not move";
    }
}

// Two touches in one frame (a mosquito before one step, a segment before a later one)
// take two men, the last man's too: he leaves -1, which ends the game all the same.
TEST_F(PlayerTest, EveryTouchInOneFrameTakesAMan) {
    struct Case {
        int16_t men;
        int16_t men_after;
    };
    const Case cases[] = {{3, 1}, {2, 0}, {1, -1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.men);
        men_left = c.men;
        wave_running = 1;
        player_hit = 1;
        player_step();
        // The first step cleared player_hit, so the second touch has to set it again.
        player_hit = 1; // a later creature of the same frame
        // wave_running is already 0 here, and the step takes a man all the same.
        player_step();
        EXPECT_EQ(men_left, c.men_after);
        EXPECT_EQ(wave_running, 0);
        EXPECT_EQ(player_hit, 0);
    }
}

} // namespace
