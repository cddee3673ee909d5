// The options screen: moving between the lines, changing the settings, the counts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/game_state.h"
#include "machine/dos.h"
#include "machine/keyboard.h"
#include "machine/speaker.h"
#include "platform/sound.h"
#include "platform/timer.h"
#include "records/options.h"
#include "tests/records/records_support.h"

namespace {

using records_test::attribute_at;
using records_test::background_at;
using records_test::screen_text;

constexpr uint8_t up = machine::scan_up, down = machine::scan_down, left = machine::scan_left,
                  right = machine::scan_right;

class Options : public ::testing::Test {
  protected:
    void SetUp() override {
        machine::testing::reset_machine();
        start_level = 1;
        player_can_die = 1;
        men_option = 8;
        sound_enabled = 1;
        level = 1;
        set_level_counts();
    }

    // Presses the arrows, then leaves the screen open until the window is closed.
    static void press_and_stay(const std::vector<uint8_t>& arrows) {
        for (uint8_t scan : arrows)
            machine::testing::type_extended(scan);
        records_test::close_window_when_keys_run_out();
        EXPECT_THROW(options_screen(), machine::WindowClosed);
    }

    // The line drawn on cyan; -1 unless exactly one is.
    static int selected_line() {
        int found = -1;
        for (int line = 0; line < 13; ++line) {
            if (background_at(6, line + 3) != 3) continue;
            if (found >= 0) return -1;
            found = line;
        }
        return found;
    }

    static std::string line_text(int line) { return screen_text(6, line + 3, 25); }
};

TEST_F(Options, UpAndDownMoveAmongTheSettingsAndExit) {
    struct Case {
        std::vector<uint8_t> arrows;
        int selected;
    };
    const Case cases[] = {
        {{}, 0},
        {{down}, 1},
        {{down, down}, 2},
        {{down, down, down}, 3},
        {{down, down, down, down}, 12},
        {{down, down, down, down, down}, 0},
        {{up}, 12},
        {{up, up}, 3},
        {{up, up, up}, 2},
        {{up, up, up, up}, 1},
        {{up, up, up, up, up}, 0},
        {{down, up}, 0},
        {{0x47, 0x3B}, 0}, // other extended keys
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arrows));
        SetUp();
        press_and_stay(c.arrows);
        EXPECT_EQ(selected_line(), c.selected);
    }
}

// Typed faster than the screen reads them, keys beyond the buffer's fifteen are lost
// whole: an arrow that does not fit leaves no 0 behind to turn a later letter into
// an arrow (80, "P", would be Down).
TEST_F(Options, AnArrowThatDoesNotFitTheKeyBufferIsLostWhole) {
    records_test::type_text(std::string(63, 'a'));
    machine::testing::type_extended(up);
    machine::testing::schedule_key(1000, 'P');
    press_and_stay({});
    EXPECT_EQ(selected_line(), 0);
}

TEST_F(Options, EnterLeavesOnlyFromExit) {
    // Enter and Esc on the first line, then Up to Exit and Enter.
    records_test::type_text("\r\x1b");
    machine::testing::type_extended(up);
    records_test::type_text("\x1b\r");
    records_test::close_window_when_keys_run_out();
    EXPECT_NO_THROW(options_screen());
    EXPECT_EQ(selected_line(), 12);
    EXPECT_EQ(start_level, 1);
    EXPECT_EQ(player_can_die, 1);
    EXPECT_EQ(sound_enabled, 1);
    EXPECT_EQ(men_option, 8);
}

TEST_F(Options, EscAndOtherKeysDoNothing) {
    records_test::type_text("\x1b\x1b a5");
    press_and_stay({});
    EXPECT_EQ(selected_line(), 0);
    EXPECT_EQ(line_text(0), "Difficulty Level    :   1");
    EXPECT_EQ(start_level, 1);
}

TEST_F(Options, LeftAndRightChangeTheSelectedSettingAndWrap) {
    struct Case {
        const char* what;
        int16_t start_level, player_can_die, sound_enabled, men_option;
        std::vector<uint8_t> arrows;
        int line;
        const char* shown;
        int16_t value;
    };
    const Case cases[] = {
        {"level 1 left", 1, 1, 1, 8, {left}, 0, "Difficulty Level    : 500", 500},
        {"level 500 right", 500, 1, 1, 8, {right}, 0, "Difficulty Level    :   1", 1},
        {"level up and down",
         1,
         1,
         1,
         8,
         {right, right, right, left},
         0,
         "Difficulty Level    :   3",
         3},
        {"invincibility on", 1, 1, 1, 8, {down, left}, 1, "Invincibility       : ON ", 0},
        {"invincibility off", 1, 0, 1, 8, {down, right}, 1, "Invincibility       : OFF", 1},
        {"sound off", 1, 1, 1, 8, {down, down, right}, 2, "Sound               : OFF", 0},
        {"sound back on", 1, 1, 1, 8, {down, down, left, left}, 2, "Sound               : ON ", 1},
        {"men 99 right", 1, 1, 1, 99, {up, up, right}, 3, "Men                 :   1", 1},
        {"men 1 left", 1, 1, 1, 1, {up, up, left}, 3, "Men                 :  99", 99},
    };
    int16_t* globals[] = {&start_level, &player_can_die, &sound_enabled, &men_option};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        start_level = c.start_level;
        player_can_die = c.player_can_die;
        sound_enabled = c.sound_enabled;
        men_option = c.men_option;
        press_and_stay(c.arrows);
        EXPECT_EQ(line_text(c.line), c.shown);
        EXPECT_EQ(*globals[c.line], c.value); // in force while the screen is still open
        EXPECT_EQ(level, start_level);
    }
}

// Sound switched on lets the notes queued while it was off play; switched off again, the
// note sounding at that moment stops at once instead of holding until the program ends.
TEST_F(Options, SwitchingSoundOffSilencesTheSpeakerAtOnce) {
    if (effect_queue == nullptr) alloc_sound_queues();
    effect_count = effect_pos = effect_wait = effect_active = 0;
    install_timer();
    sound_enabled = 0;   // as "s" left it in play
    tune_player_death(); // 1.2 s of notes waiting
    machine::testing::schedule_extended(10, down);
    machine::testing::schedule_extended(20, down);
    machine::testing::schedule_extended(30, right);  // Sound ON: the waiting notes play
    machine::testing::schedule_extended(130, right); // and OFF again 100 ms later
    machine::testing::close_window_at_ms(1000);
    EXPECT_THROW(options_screen(), machine::WindowClosed);
    EXPECT_EQ(sound_enabled, 0);
    EXPECT_GT(effect_pos, 0) << "the notes played while sound was on";
    EXPECT_EQ(machine::speaker_frequency(), 0u);
    restore_timer();
}

TEST_F(Options, LeftAndRightOnExitChangeNothingVisible) {
    press_and_stay({up});
    const std::vector<machine::TextCell> before(machine::console_cells(),
                                                machine::console_cells() + 40 * 25);
    SetUp();
    press_and_stay({up, left, right, right, left, left});
    for (int i = 0; i < 40 * 25; ++i) {
        EXPECT_EQ(machine::console_cells()[i].character, before[size_t(i)].character) << i;
        EXPECT_EQ(machine::console_cells()[i].attribute, before[size_t(i)].attribute) << i;
    }
    EXPECT_EQ(start_level, 1);
    EXPECT_EQ(men_option, 8);
}

TEST_F(Options, CountsFollowTheLevelShown) {
    // On opening, the level a game ended on; after any arrow, the Difficulty Level.
    level = 250;
    press_and_stay({});
    EXPECT_EQ(line_text(4), "Snarlwyrm Segments  :  51");
    EXPECT_EQ(level, 250);

    SetUp();
    level = 250;
    press_and_stay({down});
    EXPECT_EQ(line_text(4), "Snarlwyrm Segments  :  10");
    EXPECT_EQ(level, 1);
    EXPECT_EQ(segment_count, 10);

    // Level 500 has more than the lines' own limits allow; they are shown as they are.
    SetUp();
    press_and_stay({left});
    const char* lines[] = {
        "Difficulty Level    : 500", "Invincibility       : OFF", "Sound               : ON ",
        "Men                 :   8", "Snarlwyrm Segments  : 101", "Spiders             :  11",
        "Dragonflies         :  21", "Mosquitos           :  21", "Bees                :  21",
        "Beetles             :   6", "Earwigs             :   2", "Worms               :   3",
        "Exit                     ",
    };
    for (int line = 0; line < 13; ++line)
        EXPECT_EQ(line_text(line), lines[line]) << line;
    EXPECT_EQ(dragonfly_count, 21);
}

TEST_F(Options, ScreenLayout) {
    press_and_stay({down});
    ASSERT_EQ(machine::console_columns(), 40);
    EXPECT_EQ(screen_text(6, 1, 27), "O P T I O N S   S C R E E N");
    EXPECT_EQ(attribute_at(6, 1), 0x5F);
    EXPECT_EQ(background_at(5, 1), 6); // only the title's own cells are magenta
    EXPECT_EQ(background_at(33, 1), 6);
    EXPECT_EQ(attribute_at(6, 3), 0x5F);
    EXPECT_EQ(attribute_at(6, 4), 0x3F); // the selected line
    EXPECT_EQ(attribute_at(30, 4), 0x3F);
    EXPECT_EQ(attribute_at(30, 15), 0x5F);
    EXPECT_EQ(background_at(31, 3), 6);
    EXPECT_EQ(background_at(5, 3), 6);
    EXPECT_EQ(background_at(6, 16), 6);
    EXPECT_EQ(machine::console_cursor_shape(), machine::CursorShape::hidden);
}

} // namespace
