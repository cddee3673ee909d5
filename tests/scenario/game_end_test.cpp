// How a game ends, played in-process as the menu starts one: the last man lost (also
// twice in one frame), the men the options give, and the offer of the high-score table
// that follows only at the default settings.
#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>

#include "game/creatures/mosquito.h"
#include "records/data_file.h"
#include "tests/scenario/scenario_script.h"

namespace {

class GameEnd : public scenario::InProcessGame {
  protected:
    // The best score of a fresh table is 0, so any game that scores could enter it.
    static bool table_entered(uint32_t points) {
        return points > 0 && high_scores.scores[0] == points;
    }
};

// The offer's three conditions, each on its own.
struct Settings {
    const char* what;
    int16_t difficulty, can_die, men;
    bool offered;
};

void PrintTo(const Settings& s, std::ostream* os) {
    *os << s.what;
}

class HighScoreOffer : public GameEnd, public ::testing::WithParamInterface<Settings> {};

TEST_P(HighScoreOffer, FollowsOnlyDifficultyOneInvincibilityOffAndEightMen) {
    const Settings& s = GetParam();
    start_level = s.difficulty;
    player_can_die = s.can_die;
    men_option = s.men;
    scenario::Script script;
    script.sweep(100, 6000); // firing: the shot chips mushrooms and segments
    script.schedule();
    play([] { return seconds() < 5.0; }, 60);

    ASSERT_GT(score, 0u) << "the game scored";
    EXPECT_EQ(table_entered(score), s.offered);
}

INSTANTIATE_TEST_SUITE_P(
    Settings, HighScoreOffer,
    ::testing::Values(Settings{"defaults", 1, 1, 8, true}, Settings{"difficulty_2", 2, 1, 8, false},
                      Settings{"invincible", 1, 0, 8, false}, Settings{"men_7", 1, 1, 7, false}),
    [](const ::testing::TestParamInfo<Settings>& param) { return std::string(param.param.what); });

// With the Men option at 1 the first man lost is the last: no second life starts and
// the game waits for its key.
TEST_F(GameEnd, WithOneManTheFirstDeathEndsTheGame) {
    men_option = 1;
    int frames = 0;
    int16_t men_at_start = -100, men_at_loss = -100;
    bool lives_after_loss = false;
    play(
        [&] {
            ++frames;
            if (frames == 1) men_at_start = men_left;
            if (frames == 10) player_hit = 1; // a creature touches the shooter
            if (men_at_loss == -100 && men_left != men_at_start) men_at_loss = men_left;
            if (men_at_loss != -100 && wave_running != 0) lives_after_loss = true;
            return frames < 300; // some seconds more: any next life would have begun
        },
        60);
    EXPECT_EQ(men_at_start, 1);
    EXPECT_EQ(men_at_loss, 0);
    EXPECT_FALSE(lives_after_loss);
}

// A mosquito and a segment head touching the shooter before two steps of one frame take
// two men. With one man left the game ends there, as after any last man, with the offer
// of the table, instead of playing on: at -1 men, or at 0 when the same frame's points
// reach an extra man (1 - 1 - 1 + 1), which a count held at 0 would have made 1.
struct LastFrame {
    const char* what;
    uint16_t extra_man_points; // before the frame
    int16_t men_after;
};

void PrintTo(const LastFrame& f, std::ostream* os) {
    *os << f.what;
}

class TwoTouches : public GameEnd, public ::testing::WithParamInterface<LastFrame> {};

TEST_P(TwoTouches, InTheLastMansFrameEndTheGame) {
    const LastFrame& f = GetParam();
    int frames = 0;
    int16_t men_after = -100;
    bool played_on = false;
    play(
        [&] {
            ++frames;
            if (frames == 1) {
                // The retrace before the first steps: the last man, with a score, touched
                // before the first step and by a mosquito that lands on him after it.
                men_left = 1;
                score = 5000;
                extra_man_points = f.extra_man_points;
                player_hit = 1;
                Mosquito& m = mosquitos[0];
                m.active = 1;
                m.heading_right = 1;
                m.x = int16_t(player_x - 1);
                m.y = int16_t(player_y - 1);
                return true;
            }
            if (frames == 2) men_after = men_left;
            if (wave_running != 0) played_on = true;
            return !played_on && frames < 100;
        },
        60);
    EXPECT_EQ(men_after, f.men_after);
    EXPECT_FALSE(played_on) << "a life began with " << men_after << " men";
    EXPECT_TRUE(table_entered(5000));
}

INSTANTIATE_TEST_SUITE_P(Frames, TwoTouches,
                         ::testing::Values(LastFrame{"no_extra_man", 0, -1},
                                           LastFrame{"with_an_extra_man", 50000, 0}),
                         [](const ::testing::TestParamInfo<LastFrame>& param) {
                             return std::string(param.param.what);
                         });

} // namespace
