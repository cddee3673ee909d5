// The insect wave in whole games played in-process: it comes on reaching level 5 by
// completing level 4, holds the new chain still for its 22500 ticks while the other
// creatures fly, and does not come when a game starts at level 5.
#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

#include "game/creatures/beetle.h"
#include "game/creatures/earwig.h"
#include "game/creatures/segment.h"
#include "game/creatures/worm.h"
#include "game/insect_wave.h"
#include "tests/scenario/scenario_script.h"

namespace {

// Retraces at which each crawling kind was out.
struct Crawlers {
    long beetle = 0, earwig = 0, worm = 0;
    void look() {
        for (int i = 0; i < beetle_count; ++i)
            beetle += beetles[i].active;
        for (int i = 0; i < earwig_count; ++i)
            earwig += earwigs[i].active;
        for (int i = 0; i < worm_count; ++i)
            worm += worms[i].active;
    }
};

class InsectWaveGame : public scenario::InProcessGame {};

TEST_F(InsectWaveGame, CompletingLevelFourBringsTheWaveAndHoldsTheChainFor22500Ticks) {
    start_level = 4;
    player_can_die = 0;
    scenario::Script script;
    script.sweep(500, 400000);
    script.schedule();

    uint64_t last_tick_on_4 = 0;
    bool on_5 = false, wave_flag_at_5 = false, wave_flag_kept = true, chain_moved = false;
    int16_t head_x = 0, head_y = 0;
    uint64_t held_ticks = 0;
    long after_wave = 0;
    Crawlers seen;

    play(
        [&] {
            seen.look();
            if (level == 4) {
                last_tick_on_4 = ticks();
                return true;
            }
            if (level != 5) return false;
            if (!on_5) {
                on_5 = true;
                wave_flag_at_5 = insect_wave_done == 1;
                head_x = segments[1].x;
                head_y = segments[1].y;
            }
            if (insect_wave_done != 1) wave_flag_kept = false;
            if (!chain_moved && (segments[1].x != head_x || segments[1].y != head_y)) {
                chain_moved = true;
                held_ticks = ticks() - last_tick_on_4;
            }
            // A few seconds of the fifth level's own play after the wave.
            return !chain_moved || ++after_wave < 300;
        },
        500);

    ASSERT_TRUE(on_5) << "level 5 was never reached";
    EXPECT_TRUE(wave_flag_at_5) << "the wave began with the level";
    EXPECT_TRUE(chain_moved) << "the chain came in after the wave";
    EXPECT_GE(held_ticks, insect_wave_ticks) << "no chain during the wave";
    // The frame of the completion and the first frame after the wave come on top.
    EXPECT_LE(held_ticks, insect_wave_ticks + 40u);
    EXPECT_TRUE(wave_flag_kept) << "one wave a level";
    EXPECT_EQ(level, 5);
    EXPECT_GT(seen.beetle, 0);
    EXPECT_GT(seen.earwig, 0);
    EXPECT_GT(seen.worm, 0);
}

TEST_F(InsectWaveGame, AGameStartedAtLevelFiveHasNoWave) {
    start_level = 5;
    player_can_die = 0;
    insect_wave_done = 0; // as at program start
    scenario::Script script;
    script.sweep(500, 20000);
    script.schedule();

    bool left_level = false, first = true;
    uint64_t last_change = 0, longest_still = 0;
    std::vector<int16_t> last_places;

    play(
        [&] {
            if (level != 5) left_level = true;
            std::vector<int16_t> places;
            for (int i = 1; i < segment_count; ++i) {
                if (!segments[i].alive) continue;
                places.push_back(segments[i].x);
                places.push_back(segments[i].y);
            }
            if (first || places != last_places) {
                if (!first) longest_still = std::max(longest_still, ticks() - last_change);
                last_change = ticks();
                last_places = places;
                first = false;
            }
            return seconds() < 10;
        },
        60);
    longest_still = std::max(longest_still, ticks() - last_change);

    EXPECT_FALSE(left_level);
    // The chain moves every frame from the first on: seven ticks a frame, at 70 frames a
    // second, where a wave would hold it for 22500.
    EXPECT_LT(longest_still, 20u);
}

} // namespace
