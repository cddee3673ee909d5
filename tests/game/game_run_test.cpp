// The frame loop, the status line, extra men, the pause, the frame's key and a whole game
// ended by Esc.
#include "game/game_run.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/digit_font.h"
#include "game/game_state.h"
#include "game/player_art.h"
#include "game/playfield.h"
#include "machine/console.h"
#include "machine/headless/headless.h"
#include "machine/keyboard.h"
#include "machine/mouse.h"
#include "machine/speaker.h"
#include "machine/testing.h"
#include "machine/timer.h"
#include "machine/video.h"
#include "platform/mouse.h"
#include "platform/sound.h"
#include "platform/video.h"

namespace {

using machine::headless::Command;

// Queues a machine event at_ms milliseconds after this call, not after the test's start, so tests
// schedule right before the call that should meet the events. The argument a is the button for
// press and release, and the key code for key.
void schedule(double at_ms, Command command, int a = 0) {
    machine::headless::Event event;
    // at_ms is a double, so the product is taken in floating point before the division and only
    // the final cast drops a fraction of a cycle.
    event.cycles = machine::testing::now_cycles() + uint64_t(at_ms * machine::pit_input_hz / 1000);
    event.command = command;
    event.a = a;
    machine::headless::state().events.push_back(event);
}

// Simulated time from the machine's own cycle count, not the host's clock. It keeps fractions of a
// millisecond, which the pause test's bound of 699.5 needs.
double now_ms() {
    return double(machine::testing::now_cycles()) * 1000 / machine::pit_input_hz;
}

// Reads count characters from the top text row. Columns count from 1 as on the text screen, while
// the cells count from 0, so column 34 starts at cell 33.
std::string row_one_text(int column, int count) {
    std::string text;
    for (int i = 0; i < count; ++i)
        text += char(machine::console_cells()[column - 1 + i].character);
    return text;
}

class GameRunTest : public ::testing::Test {
  protected:
    void SetUp() override {
        machine::testing::reset_machine();
        set_video_mode(machine::mode_vga_256);
        init_hot_zones();
        // The queues are allocated once and kept for later tests; after that only their counts are
        // put back to zero.
        if (effect_queue == nullptr) alloc_sound_queues();
        effect_count = effect_pos = 0;
        loop_active = 0;
        sound_enabled = 1;
        Palette::clear();
        Palette::build_game();
        Palette::load();
        std::memset(background_buffer, 0, frame_bytes);
        std::memset(mushroom_grid, 0, sizeof mushroom_grid);
        redraw_count = 0;
        field_up_requests = field_down_requests = 0;
        segment_count = spider_count = bee_count = mosquito_count = dragonfly_count = earwig_count =
            beetle_count = worm_count = 0;
        // One segment left keeps a frame from completing the level. The tests about completion set
        // it to 0 themselves.
        segments_left = 1;
        level = 1;
        insect_wave_done = 0;
        men_left = 3;
        start_level = 1;
        men_option = 8;
        score = 0;
        extra_man_points = 0;
        player_can_die = 1;
        wave_running = 1;
        shot_active = 0;
        shot_x = no_shot;
        // Besides placing the shooter at (158, 192) this clears player_hit, which nothing else in
        // the set-up resets.
        mouse_for_play();
    }

    // Runs frames until the queued keys end the life with Esc.
    static void run_frames_then_esc(int frames) {
        // A frame reads at most one key, so frames - 1 harmless keys put Esc in the last frame:
        // for 2 frames the keys are 'x', Esc, and for 1 frame just Esc.
        for (int i = 1; i < frames; ++i)
            machine::testing::type_key('x');
        machine::testing::type_key(machine::key_esc);
        mouse_for_play(); // Esc reset the driver
        // An Esc in an earlier call cleared this, and without it the loop would not run again.
        // men_left is not put back: Esc leaves it at 0, so tests that call this twice run their
        // later frames with no men, and cannot check men_left for what a frame gave.
        wave_running = 1;
        run_frames();
    }
};

// The shooter's place is in screen pixels, while the driver counts columns in double steps: 158
// reads back as 316. Rows are the same in both. The pointer, place and hit flag are spoiled first
// so that the call has something to put right.
TEST_F(GameRunTest, MouseForPlayHoldsThePointerToTheShootersPlaces) {
    machine::testing::move_mouse(10, 10);
    player_x = 3;
    player_y = 150;
    player_hit = 1;
    mouse_for_play();
    EXPECT_EQ(player_x, 158);
    EXPECT_EQ(player_y, 192);
    EXPECT_EQ(player_hit, 0);
    EXPECT_FALSE(machine::mouse_pointer_visible());
    machine::MouseRegisters at = mouse_call(3);
    EXPECT_EQ(at.cx, 316);
    EXPECT_EQ(at.dx, 192);
    struct Case {
        int x, y;
        uint16_t driver_x, driver_y;
    };
    // Pixel column 319 would be driver column 638 but is held to 624, which is pixel 312, the last
    // place where an 8-pixel figure fits in 320. Rows are held to 144 through 192. The last case
    // lies inside both ranges and passes unchanged.
    const Case cases[] = {{319, 0, 624, 144}, {0, 199, 0, 192}, {200, 160, 400, 160}};
    for (const Case& c : cases) {
        machine::testing::move_mouse(c.x, c.y);
        at = mouse_call(3);
        EXPECT_EQ(at.cx, c.driver_x) << c.x;
        EXPECT_EQ(at.dx, c.driver_y) << c.y;
    }
}

TEST_F(GameRunTest, MenInReserveShowAsFiguresOrOneFigureAndACount) {
    struct Case {
        int16_t men;
        int figures;         // slots 0.. holding a figure
        const char* counted; // the three cells from character column 13, or nullptr
        int16_t men_after;
    };
    // The man in play is not shown, so 9 men give 8 figures. From 10 on there is one figure, then
    // the character F9 and the number in reserve: 10 men show 9. 100 men are first cut to 99 and
    // show 98. Zero and negative counts draw nothing and are left as they are.
    const Case cases[] = {
        {1, 0, nullptr, 1},
        {0, 0, nullptr, 0},   // the last man's frame: touched, then an extra man
        {-1, 0, nullptr, -1}, // touched twice
        {-5, 0, nullptr, -5}, // at all six steps of a frame
        {9, 8, nullptr, 9},
        {10, 1,
         "\xF9"
         "9 ",
         10},
        {100, 1,
         "\xF9"
         "98",
         99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.men);
        set_video_mode(machine::mode_vga_256);
        std::memset(screen, 77, 8 * 320); // old figures and digits in the slots
        men_left = c.men;
        show_men();
        EXPECT_EQ(men_left, c.men_after);
        int last_slot_checked = c.counted ? 1 : 8; // the count's text covers slots 1 to 3
        for (int k = 0; k < 8; ++k) {
            // With a count, slot 0 must hold the figure, slots 1 to 3 are left to the text check
            // below, and slots 4 to 7 must be blank. Without one, last_slot_checked is 8 and no
            // slot is skipped.
            if (k >= last_slot_checked && k < 4) continue;
            bool figure = k < c.figures;
            for (int r = 0; r < 8; ++r)
                for (int x = 0; x < 8; ++x) {
                    uint8_t want = figure ? player_loaded_image[r * 8 + x] : 0;
                    // Slot k starts at pixel 88 + 8k, which is character column 12 + k, so the
                    // text read from column 13 covers slots 1 to 3.
                    ASSERT_EQ(screen[r * 320 + 88 + 8 * k + x], want) << "slot " << k;
                }
        }
        EXPECT_EQ(row_one_text(13, 3), c.counted ? c.counted : "   ");
    }
}

TEST_F(GameRunTest, ExtraManRestartsTheCountAndStopsAtNinetyNineMen) {
    struct Case {
        int16_t men;
        uint16_t points;
        int16_t men_after;
    };
    // Points beyond 50000 are dropped, not carried over: 61234 goes to 0, not 11234. At 99 men the
    // count stays put, yet the points are still used up and the tune still queued.
    const Case cases[] = {{5, 50000, 6}, {5, 61234, 6}, {98, 50000, 99}, {99, 50000, 99}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.men);
        men_left = c.men;
        extra_man_points = c.points;
        // Notes from earlier cases are still queued, so the tune shows as growth from here and not
        // as a count above zero.
        int16_t notes = effect_count;
        award_extra_man();
        EXPECT_EQ(extra_man_points, 0);
        EXPECT_EQ(men_left, c.men_after);
        EXPECT_GT(effect_count, notes) << "the extra man's tune";
    }
}

// "s" switched off stops the march and silences the speaker at once; switched on, it
// starts the march afresh. A game with sound on plays the march, one with sound off
// plays nothing.
TEST_F(GameRunTest, FrameKeyEscEndsTheGameAndOnlyLowerCaseSTogglesSound) {
    // Measures the march's length on an empty queue, so that the cases below can tell a freshly
    // queued march from an untouched queue.
    loop_count = 0;
    tune_march();
    const int16_t march_notes = loop_count;
    ASSERT_GT(march_notes, 0);
    struct Case {
        uint8_t key;
        int16_t sound_before;
        int16_t sound_after, loop_after, wave_after, men_after;
        bool sounding_after, march_started;
    };
    // Switching on queues the march and sets loop_active, but the speaker is still silent when the
    // call returns. 'S' and 'x' leave a sounding tone alone, and so does Esc, which ends the wave
    // and takes the men without touching the sound.
    const Case cases[] = {
        {'s', 1, 0, 0, 1, 3, false, false}, {'s', 0, 1, 1, 1, 3, false, true},
        {'S', 1, 1, 1, 1, 3, true, false},  {'S', 0, 0, 0, 1, 3, false, false},
        {'x', 1, 1, 1, 1, 3, true, false},  {machine::key_esc, 1, 1, 1, 0, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.key));
        // Sets the play ranges again before the key. Esc is the last case, so the pointer check
        // after the loop sees what Esc did to them.
        mouse_for_play();
        sound_enabled = c.sound_before;
        loop_active = c.sound_before;
        // Emptied so that any notes found after the key were queued by it.
        loop_count = 0;
        if (c.sound_before)
            speaker_tone(1000);
        else
            speaker_off();
        wave_running = 1;
        men_left = 3;
        machine::testing::type_key(c.key);
        handle_frame_key();
        EXPECT_EQ(sound_enabled, c.sound_after);
        EXPECT_EQ(loop_active, c.loop_after);
        EXPECT_EQ(machine::speaker_frequency() != 0, c.sounding_after);
        EXPECT_EQ(loop_count, c.march_started ? march_notes : 0);
        EXPECT_EQ(wave_running, c.wave_after);
        EXPECT_EQ(men_left, c.men_after);
        EXPECT_FALSE(machine::keyboard_key_waiting());
    }
    // Esc reset the driver: its play ranges are gone.
    EXPECT_EQ(machine::mouse_pointer_x(), 320);
    // Row 100 lies above the play range, whose top is 144, so the pointer could not rest here if
    // the range still held.
    EXPECT_EQ(machine::mouse_pointer_y(), 100);
}

TEST_F(GameRunTest, FrameKeyReadsAtMostOneKey) {
    sound_enabled = 1;
    machine::testing::type_key('x');
    machine::testing::type_key('s');
    handle_frame_key();
    EXPECT_EQ(sound_enabled, 1);
    EXPECT_TRUE(machine::keyboard_key_waiting());
    handle_frame_key();
    EXPECT_EQ(sound_enabled, 0);
    handle_frame_key(); // nothing waiting: returns at once
    EXPECT_EQ(sound_enabled, 0);
}

// start is taken before the two calls that must not pause, so their time, under 1 ms together, is
// part of the last measurement too.
TEST_F(GameRunTest, PauseWaitsForTheRightButtonToComeUpAndGoDownAgain) {
    double start = now_ms();
    pause_if_right_button();
    EXPECT_LT(now_ms() - start, 1.0) << "no pause without the right button";

    machine::testing::press_button(0, true); // the left button does not pause
    pause_if_right_button();
    EXPECT_LT(now_ms() - start, 1.0);

    machine::testing::press_button(1, true);
    // Times run from here with the button already down: it comes up at 100 ms, goes down at 400
    // and up again at 450. The pause is expected to last about 700 ms, some 300 ms past the second
    // press, so it does not return on the first release or at once on the press.
    schedule(100, Command::release, 1);
    schedule(400, Command::press, 1);
    schedule(450, Command::release, 1);
    pause_if_right_button();
    double paused = now_ms() - start;
    EXPECT_GE(paused, 699.5);
    EXPECT_LT(paused, 710.0);
}

// Each direction has its own pending count, answered one row a frame.
TEST_F(GameRunTest, OneScrollEachWayIsAnsweredPerFrame) {
    struct Case {
        const char* what;
        int16_t* requests;
        int rows; // where a mushroom at row 10 goes per scroll
    };
    // With two requests pending the mushroom goes from row 10 to 9 to 8 upward, or to 11 and 12
    // downward, one row in each of two single-frame runs.
    const Case cases[] = {{"up", &field_up_requests, -1}, {"down", &field_down_requests, +1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::memset(mushroom_grid, 0, sizeof mushroom_grid);
        grid_cell(4, 10) = 3;
        *c.requests = 2;
        uint64_t retraces = machine::vga_retrace_count();
        run_frames_then_esc(1);
        EXPECT_EQ(*c.requests, 1);
        EXPECT_EQ(grid_cell(4, 10 + c.rows), 3);
        EXPECT_EQ(grid_cell(4, 10), 0);
        EXPECT_EQ(machine::vga_retrace_count() - retraces, 2u)
            << "one for the scroll, one for the frame";

        run_frames_then_esc(1);
        EXPECT_EQ(*c.requests, 0);
        EXPECT_EQ(grid_cell(4, 10 + 2 * c.rows), 3);

        retraces = machine::vga_retrace_count();
        // Two frames with nothing pending take two retraces, which shows that the extra one
        // counted earlier belonged to the scroll.
        run_frames_then_esc(2);
        EXPECT_EQ(grid_cell(4, 10 + 2 * c.rows), 3) << "no requests, no scroll";
        EXPECT_EQ(machine::vga_retrace_count() - retraces, 2u) << "one a frame";
    }
}

// The entry for row 3 is drawn after the upward shift and before the downward one, so it ends at
// row 4. Drained before both scrolls, or after both, it would end at row 3.
TEST_F(GameRunTest, BothScrollsAndTheDrainRunInOneFrame) {
    grid_cell(7, 5) = 2;
    append_redraw(20, 3, 4);
    field_up_requests = 1;
    field_down_requests = 1;
    run_frames_then_esc(1);
    EXPECT_EQ(field_up_requests, 0);
    EXPECT_EQ(field_down_requests, 0);
    EXPECT_EQ(grid_cell(7, 5), 2) << "up one row, then down one row";
    EXPECT_EQ(grid_cell(20, 4), 4) << "the pending entry was drawn by the upward scroll";
    EXPECT_EQ(redraw_count, 0);
}

TEST_F(GameRunTest, ReleasesFollowThePlayerZone) {
    struct Case {
        bool mushroom_in_zone;
        int16_t bees, mosquitos;
    };
    // The second case starts with the release flags as the first left them, so all three must
    // change over.
    const Case cases[] = {{false, 1, 0}, {true, 0, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mushroom_in_zone);
        std::memset(mushroom_grid, 0, sizeof mushroom_grid);
        grid_cell(2, 17) = 4;                             // just above the zone: never counts
        // The mushroom is only queued here, not yet in the grid. The frame must drain the list
        // before it looks at the zone, or this case would still release bees.
        if (c.mushroom_in_zone) append_redraw(39, 24, 1); // drained by the frame first
        run_frames_then_esc(1);
        EXPECT_EQ(bee_release, c.bees);
        EXPECT_EQ(dragonfly_release, c.bees);
        EXPECT_EQ(mosquito_release, c.mosquitos);
    }
}

TEST_F(GameRunTest, FrameShowsTheScoreAndGivesTheExtraManAtFiftyThousand) {
    struct Case {
        uint16_t points;
        uint16_t points_after;
    };
    // 49999 is one short and is kept. 65535, the most the 16-bit counter holds, goes to 0 like
    // 50000, with no remainder. men_left is not checked, since the closing Esc takes the men.
    const Case cases[] = {{49999, 49999}, {50000, 0}, {65535, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.points);
        score = 90817;
        extra_man_points = c.points;
        run_frames_then_esc(1);
        EXPECT_EQ(extra_man_points, c.points_after);
        EXPECT_STREQ(score_text, "90817");
        for (int i = 0; i < 5; ++i)
            for (int r = 0; r < 8; ++r)
                for (int x = 0; x < 8; ++x)
                    ASSERT_EQ(screen[r * 320 + 8 * i + x],
                              digit_font[score_text[i] - '0'][r * 8 + x])
                        << "digit " << i;
    }
}

TEST_F(GameRunTest, ExtraManInAFrameAddsAManBeforeTheKey) {
    men_left = 3;
    extra_man_points = 50000;
    machine::testing::type_key('x');
    machine::testing::type_key(machine::key_esc);
    // After the first frame the extra man is there; Esc in the second frame takes all.
    wave_running = 1;
    // Set after the set-up, whose mouse_for_play would clear it. It costs a man because
    // player_can_die is 1.
    player_hit = 1; // dies in the first frame: the frame still runs to its end
    run_frames();
    EXPECT_EQ(men_left, 3) << "one lost, one given";
    EXPECT_EQ(extra_man_points, 0);
    // The one frame read the 'x', so the key still waiting is the Esc. A second frame would have
    // read it and left men_left at 0.
    EXPECT_TRUE(machine::keyboard_key_waiting()) << "the life ended after that one frame";
}

TEST_F(GameRunTest, CompletingALevelAdvancesItRotatesThePaletteAndBuildsANewChain) {
    uint8_t before[768];
    // Copies the 256 colours of three bytes as the set-up loaded them, to compare with the palette
    // after the level change.
    std::memcpy(before, machine::vga_dac(), sizeof before);
    level = 1;
    segments_left = 0;
    run_frames_then_esc(1);
    EXPECT_EQ(level, 2);
    EXPECT_EQ(segment_count, 10);
    EXPECT_GT(segments_left, 0) << "a new chain";
    EXPECT_EQ(insect_wave_done, 0);
    EXPECT_EQ(row_one_text(34, 5), "Lvl:2");
    // The rotation moves colours down by 32 places. Only entry 0 is compared, with the three bytes
    // that start at old entry 32.
    EXPECT_EQ(std::memcmp(machine::vga_dac(), before + 32 * 3, 3), 0) << "entry 0 is old 32";
}

TEST_F(GameRunTest, ReachingEveryFifthLevelBringsTheInsectWave) {
    struct Case {
        int16_t from;
        int16_t wave_done;
    };
    // from is the level just completed, so the wave belongs to from + 1: 4 leads to 5 and 499 to
    // 500, while 3, 5 and 500 lead to levels that are not multiples of five.
    const Case cases[] = {{3, 0}, {4, 1}, {9, 1}, {499, 1}, {500, 0}, {5, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        // The case before built a new chain, which must not carry over into this one.
        segment_count = spider_count = bee_count = mosquito_count = dragonfly_count = earwig_count =
            beetle_count = worm_count = 0;
        // Must come before player_hit is set below, because it clears that flag.
        mouse_for_play();
        level = c.from;
        segments_left = 0;
        // Preset to 1, so that an expected 0 can only come from the frame clearing it.
        insect_wave_done = 1;
        men_left = 3;
        // Killed in the frame: the wave begins and ends at once, since the life is over.
        player_hit = 1;
        wave_running = 1;
        run_frames();
        EXPECT_EQ(men_left, 2);
        EXPECT_EQ(insect_wave_done, c.wave_done);
    }
}

TEST_F(GameRunTest, EscEndsAWholeGameAfterTheKeyWait) {
    start_level = 3;
    men_option = 2;
    score = 777;
    schedule(2000, Command::key, machine::key_esc);
    schedule(3000, Command::key, 'q');
    double start = now_ms();
    play_game(123456);
    EXPECT_GE(now_ms() - start, 3000.0) << "the game waited for the key";
    EXPECT_LT(now_ms() - start, 3100.0);
    EXPECT_EQ(men_left, 0);
    EXPECT_EQ(level, 3);
    EXPECT_EQ(score, 0u) << "a game starts from nothing";
    EXPECT_EQ(row_one_text(20, 9), "HI:123456");
    EXPECT_EQ(row_one_text(34, 5), "Lvl:3");
    EXPECT_FALSE(machine::keyboard_key_waiting());
    EXPECT_EQ(machine::bios_video_mode(), machine::mode_vga_256);
}

} // namespace
