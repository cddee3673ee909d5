// Lives in a whole game played in-process: the player who keeps the fire button held
// through a lost man goes on firing in the next life, as soon as the hand moves.
#include <gtest/gtest.h>

#include "tests/scenario/scenario_script.h"

namespace {

class Lives : public scenario::InProcessGame {};

TEST_F(Lives, FireHeldThroughALostManFiresAgainInTheNextLife) {
    scenario::Script script;
    script.sweep(500, 120000); // one press at the start, held to the end, the hand moving
    script.schedule();

    int16_t first_men = -1;
    bool fired_in_first_life = false;
    int lives_seen = 0, later_lives_firing = 0;
    bool fired_this_life = false;
    int16_t men_before = -1;
    uint8_t last_active = 0;
    int16_t last_y = 0;

    play(
        [&] {
            if (first_men < 0) first_men = men_left;
            if (men_left != men_before) {
                if (men_before >= 0) {
                    if (men_before == first_men)
                        fired_in_first_life = fired_this_life;
                    else if (fired_this_life)
                        ++later_lives_firing;
                    ++lives_seen;
                }
                men_before = men_left;
                fired_this_life = false;
            }
            // A new shot starts at the shooter, below where a flying one was: a shot still
            // flying from the life before does not count.
            if (shot_active && (!last_active || shot_y > last_y)) fired_this_life = true;
            last_active = shot_active;
            last_y = shot_y;
            return lives_seen < 3;
        },
        150);

    ASSERT_GE(lives_seen, 3) << "the sweeping player lost three men";
    EXPECT_TRUE(fired_in_first_life);
    // A mouse driver reset starts the driver afresh, but a button held by the hand is
    // still held: the next movement reports it.
    EXPECT_EQ(later_lives_firing, 2) << "the second and third lives fired too";
}

} // namespace
