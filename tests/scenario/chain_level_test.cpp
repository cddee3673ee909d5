// A whole first level played in-process: the chain shot down segment by segment, and
// the second level coming in with its new chain and its new colours.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "game/creatures/segment.h"
#include "game/digit_font.h"
#include "machine/console.h"
#include "tests/scenario/scenario_script.h"

namespace {

// Plays one game and watches it from a callback that runs at the retraces. While the level is 1
// the callback keeps running notes of the chain and the score; the first retrace after that is
// recorded once, in full, and later ones only follow the new chain's head until the callback
// returns false. The colours must be built and copied before play starts, since both palette
// checks compare the DAC with that copy. The expectations are checked after play has returned.
std::string status_text(int column, int count) {
    std::string text;
    // Columns count from 1 and cells from 0: column 34 with a count of 5 reads cells 33 to 37.
    for (int i = 0; i < count; ++i)
        text += char(machine::console_cells()[column - 1 + i].character);
    return text;
}

// Glyph i stands at x = 8 * i in the top eight rows, so for i = 2 its pixel at row 3, column 5 is
// screen[3 * screen_width + 21], matched with byte 29 of the digit's glyph. The text must hold
// digits only, as each character indexes the font; an empty text compares nothing and gives true.
bool score_digits_on_screen() {
    for (int i = 0; score_text[i] != 0; ++i)
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c)
                if (screen[r * screen_width + 8 * i + c] !=
                    digit_font[score_text[i] - '0'][r * 8 + c])
                    return false;
    return true;
}

class ChainLevel : public scenario::InProcessGame {};

TEST_F(ChainLevel, ShootingTheWholeChainBringsLevelTwoWithANewChainAndRotatedColours) {
    Palette::clear();
    Palette::build_game();
    uint8_t game_colours[256][3];
    std::memcpy(game_colours, palette.rgb, sizeof game_colours);

    player_can_die = 0;
    scenario::Script script;
    script.sweep(500, 240000);
    script.schedule();

    bool first_look = true;
    bool unrotated_at_start = false;
    // A last count of -1 stands for no look yet, which keeps the first retrace out of the
    // comparison for a rise.
    int16_t most_left = 0, last_left_on_level_1 = -1;
    bool left_ever_rose = false;
    uint32_t score_on_level_1 = 0;
    // At the first retrace of level 2.
    bool reached = false;
    int16_t left_at_2 = -1, count_at_2 = -1;
    int alive_at_2 = -1;
    uint32_t score_at_2 = 0;
    std::string level_text, best_text, score_shown;
    bool digits_match = false, dac_rotated = false;
    // Later in level 2: the new chain moves in.
    int16_t head_y_at_2 = 0, head_y_later = 0;
    long retraces_on_2 = 0;

    play(
        [&] {
            if (level == 1) {
                if (first_look) {
                    unrotated_at_start =
                        std::memcmp(machine::vga_dac(), game_colours, sizeof game_colours) == 0;
                    first_look = false;
                }
                if (last_left_on_level_1 >= 0 && segments_left > last_left_on_level_1)
                    left_ever_rose = true;
                if (segments_left > most_left) most_left = segments_left;
                last_left_on_level_1 = segments_left;
                // Overwritten at each retrace, so it ends as the score at the last look before
                // level 2.
                score_on_level_1 = score;
                return true;
            }
            if (!reached) {
                reached = true;
                left_at_2 = segments_left;
                count_at_2 = segment_count;
                alive_at_2 = 0;
                for (int i = 1; i < segment_count; ++i)
                    alive_at_2 += segments[i].alive;
                score_at_2 = score;
                level_text = status_text(34, 5);
                best_text = status_text(20, 4);
                score_shown = score_text;
                digits_match = score_digits_on_screen();
                const uint8_t* dac = machine::vga_dac();
                dac_rotated = true;
                for (int k = 0; k < 256; ++k) {
                    // The first 224 entries turn among themselves and the last 32 stay put: entry
                    // 0 shows built colour 32, entry 200 shows (200 + 32) % 224 = 8, and entry 224
                    // keeps its own.
                    int from = k < 224 ? (k + 32) % 224 : k;
                    if (std::memcmp(dac + 3 * k, game_colours[from], 3) != 0) dac_rotated = false;
                }
                head_y_at_2 = segments[1].y;
            }
            head_y_later = segments[1].y;
            return ++retraces_on_2 < 300;
        },
        400);

    EXPECT_TRUE(unrotated_at_start) << "a game starts with the game colours as built";
    ASSERT_TRUE(reached) << "level 2 was never reached";
    // Record 0 is the chain's anchor: ten records make a chain of nine.
    EXPECT_EQ(most_left, 9) << "the first chain has nine segments";
    EXPECT_FALSE(left_ever_rose) << "segments are only ever taken away within a level";
    // A 0 here would mean a retrace still on level 1 after the chain was gone.
    EXPECT_GE(last_left_on_level_1, 1);
    EXPECT_LE(last_left_on_level_1, 2) << "the level ends in the frame the last one is shot";
    EXPECT_GE(score_at_2, score_on_level_1 + 200u) << "the last segment scored";
    EXPECT_GE(score_at_2, 9u * 200u);

    EXPECT_EQ(count_at_2, 10);
    EXPECT_EQ(left_at_2, 9) << "a whole new chain";
    EXPECT_EQ(alive_at_2, 9);
    EXPECT_GT(head_y_later, head_y_at_2) << "the new chain winds down the field";

    EXPECT_EQ(level_text, "Lvl:2");
    EXPECT_EQ(best_text, "HI:0") << "a fresh table's best score";
    EXPECT_EQ(score_shown, std::to_string(score_at_2));
    EXPECT_TRUE(digits_match) << "the score is drawn in the digit glyphs from column 0";
    EXPECT_TRUE(dac_rotated) << "level 2 shows the game colours moved down by 32 entries";
}

} // namespace
