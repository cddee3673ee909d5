// The level table: the creature counts of a level, at the rows where a rule changes.
#include "game/game_state.h"

#include <gtest/gtest.h>

namespace {

// Sets the global level row by row, lets set_level_counts derive the eight creature counts from it
// and compares them with the expected values; one table of literal numbers pins both sides of each
// step.
TEST(LevelTable, CountsAtEveryRowWhereARuleSteps) {
    struct Row {
        int16_t level;
        int16_t segments, spiders, bees, dragonflies, mosquitos, beetles, earwigs, worms;
    };
    // Above level 50 the segments follow level / 5 + 1 in whole numbers: 99 gives 20, 100 and 101
    // both give 21.
    const Row rows[] = {
        {1, 10, 1, 2, 1, 1, 1, 2, 3},        {24, 10, 1, 2, 1, 1, 1, 2, 3},
        {25, 10, 1, 2, 2, 2, 1, 2, 3},       {49, 10, 1, 2, 2, 2, 1, 2, 3},
        {50, 10, 2, 2, 3, 3, 1, 2, 3}, // still the fixed segments and bees
        {51, 11, 2, 3, 3, 3, 1, 2, 3},       {99, 20, 2, 4, 4, 4, 1, 2, 3},
        {100, 21, 3, 5, 5, 5, 2, 2, 3},      {101, 21, 3, 5, 5, 5, 2, 2, 3},
        {500, 101, 11, 21, 21, 21, 6, 2, 3},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.level);
        level = r.level;
        set_level_counts();
        EXPECT_EQ(segment_count, r.segments);
        EXPECT_EQ(spider_count, r.spiders);
        EXPECT_EQ(bee_count, r.bees);
        EXPECT_EQ(dragonfly_count, r.dragonflies);
        EXPECT_EQ(mosquito_count, r.mosquitos);
        EXPECT_EQ(beetle_count, r.beetles);
        EXPECT_EQ(earwig_count, r.earwigs);
        EXPECT_EQ(worm_count, r.worms);
    }
    // Level and counts are globals, so they go back to level 1 for whatever test runs next.
    level = 1;
    set_level_counts();
}

} // namespace
