// Earwigs and worms: the shared crossing, each kind on its own band with its own images
// and tune.
#include "game/creatures/crossing.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "game/creatures/beetle.h"
#include "game/creatures/earwig.h"
#include "game/creatures/earwig_art.h"
#include "game/creatures/worm.h"
#include "game/creatures/worm_art.h"
#include "tests/game/creatures/walker_stage.h"

namespace {

using namespace walker_stage;

template <class Crosser> struct Kind;
template <> struct Kind<Earwig> {
    static Earwig& record() { return earwigs[0]; }
    static const uint8_t* image(int i) { return earwig_images[i]; }
    static constexpr int16_t first_row = 16;
    static constexpr int16_t row_choices = 9;
    static void tune() { tune_earwig(); }
};
template <> struct Kind<Worm> {
    static Worm& record() { return worms[0]; }
    static const uint8_t* image(int i) { return worm_images[i]; }
    static constexpr int16_t first_row = 112;
    static constexpr int16_t row_choices = 3;
    static void tune() { tune_worm(); }
};

template <class Crosser> class CrossingTest : public ::testing::Test {
  protected:
    using K = Kind<Crosser>;
    void SetUp() override {
        prepare();
        c.reset();
    }
    Crosser& c = K::record();

    void place(int16_t from_left, int16_t x) {
        c.active = 1;
        c.from_left = from_left;
        c.x = x;
        c.y = K::first_row;
        c.frame_timer = 0;
        c.image = K::image(from_left == 1 ? 0 : 2);
        c.timer->value = 500;
    }
};

using Crossers = ::testing::Types<Earwig, Worm>;
TYPED_TEST_SUITE(CrossingTest, Crossers);

// Whole crossings from many seeds: the wait, the band, the starting columns, one pixel a
// frame, a new picture every eight frames, the end on the far side, three numbers drawn,
// and no effect on the player or the mushrooms.
TYPED_TEST(CrossingTest, CrossesItsBandFromEitherSide) {
    using K = typename TestFixture::K;
    auto& c = this->c;
    for (int row = 2; row < 18; ++row)
        for (int col = 0; col < 40; ++col)
            grid_cell(col, row) = 4;
    std::set<int> rows;
    int sides[2] = {0, 0};

    for (uint16_t seed = 1; seed <= 200; ++seed) {
        SCOPED_TRACE(seed);
        c.timer->value = crossing_wait_ticks - 1;
        c.update();
        ASSERT_EQ(c.active, 0);

        c.timer->value = crossing_wait_ticks;
        random_seed(seed);
        c.update();
        ASSERT_EQ(c.active, 1);
        const bool left = c.from_left == 1;
        ++sides[left];
        const int16_t y = c.y;
        rows.insert(y);
        EXPECT_EQ((y - K::first_row) % 8, 0);
        EXPECT_TRUE(y >= K::first_row && y < K::first_row + 8 * K::row_choices) << y;
        EXPECT_LT(y + 7, 144) << "never in the player zone";

        const int start = left ? c.x - 1 : c.x + 1;
        if (left)
            EXPECT_TRUE(start <= -16 && start >= -320 && start % 16 == 0) << start;
        else
            EXPECT_TRUE(start >= 320 && start <= 624 && start % 16 == 0) << start;

        int moves = 1;
        bool drawn_whole = false;
        while (c.active != 0 && moves < 2000) {
            const int16_t x = c.x;
            EXPECT_EQ(c.image, K::image((left ? 0 : 2) + ((moves - 1) / 8) % 2)) << moves;
            if (x == 100) {
                for (int col = 0; col < 16; ++col)
                    EXPECT_TRUE(shows(c.image, 16, col, x + col, y, 8)) << col;
                drawn_whole = true;
            }
            player_x = x; // nothing a crosser does touches the player
            player_y = y;
            c.update();
            if (c.active != 0) {
                EXPECT_EQ(c.x, x + (left ? 1 : -1));
                ++moves;
            }
        }
        EXPECT_EQ(moves, left ? 321 - start : start + 16);
        EXPECT_EQ(c.x, left ? 321 : -16);
        EXPECT_EQ(c.timer->value, 0);
        EXPECT_TRUE(drawn_whole);
        EXPECT_EQ(player_hit, 0);
        EXPECT_EQ(redraw_count, 0);

        int16_t next = random_next();
        random_seed(seed);
        for (int i = 0; i < 3; ++i)
            random_next();
        EXPECT_EQ(random_next(), next) << "row, side and column only";
    }
    EXPECT_EQ(rows.size(), size_t(K::row_choices));
    EXPECT_GT(sides[0], 50);
    EXPECT_GT(sides[1], 50);
}

TYPED_TEST(CrossingTest, LastFramesAtTheRightEdge) {
    auto& c = this->c;
    const int16_t y = c.y = TestFixture::K::first_row;
    this->place(1, 318);

    c.update(); // 318 -> 319
    EXPECT_TRUE(restored(318, y, 1, 8));
    EXPECT_TRUE(shows(c.image, 16, 0, 319, y, 8));

    c.update(); // column 319 copied back, moved to 320, nothing to draw
    EXPECT_EQ(c.x, 320);
    EXPECT_EQ(c.active, 1);
    EXPECT_TRUE(restored(319, y, 1, 8));
    EXPECT_TRUE(untouched(0, y + 1, 16, 8)) << "nothing spills onto the next row";

    std::vector<uint8_t> before(screen, screen + frame_bytes);
    c.update(); // nothing copied, moved to 321
    EXPECT_EQ(c.x, 321);
    EXPECT_EQ(c.active, 1);
    c.update(); // over
    EXPECT_EQ(c.active, 0);
    EXPECT_EQ(c.timer->value, 0);
    EXPECT_EQ(std::vector<uint8_t>(screen, screen + frame_bytes), before);
}

TYPED_TEST(CrossingTest, LastFramesAtTheLeftEdge) {
    auto& c = this->c;
    const int16_t y = TestFixture::K::first_row;
    this->place(0, -14);

    c.update(); // column 1 copied back, moved to -15: only its last column shows
    EXPECT_EQ(c.x, -15);
    EXPECT_TRUE(restored(1, y, 1, 8));
    EXPECT_TRUE(shows(c.image, 16, 15, 0, y, 8));

    c.update(); // x + 15 = 0: column 0 copied back, moved to -16
    EXPECT_EQ(c.x, -16);
    EXPECT_EQ(c.active, 1);
    EXPECT_TRUE(restored(0, y, 1, 8));
    EXPECT_TRUE(untouched(304, y - 1, 16, 8)) << "nothing spills onto the row above";

    std::vector<uint8_t> before(screen, screen + frame_bytes);
    c.update(); // over
    EXPECT_EQ(c.active, 0);
    EXPECT_EQ(c.timer->value, 0);
    EXPECT_EQ(std::vector<uint8_t>(screen, screen + frame_bytes), before);
}

TYPED_TEST(CrossingTest, ShotStrictlyInsideItsBoxScores2000AndPlaysItsTune) {
    using K = typename TestFixture::K;
    auto& c = this->c;
    // The crosser ends its move at (100, first_row).
    struct Case {
        int dx, dy;
        bool hit;
    } cases[] = {
        {1, 1, true},   {14, 6, true}, {7, 3, true},  {0, 3, false},
        {15, 3, false}, {7, 0, false}, {7, 7, false},
    };
    for (const Case& t : cases) {
        SCOPED_TRACE(testing::Message() << t.dx << "," << t.dy);
        prepare();
        this->place(1, 99);
        const Tune tune = reference_effect(K::tune);
        shot_x = int16_t(100 + t.dx);
        shot_y = int16_t(K::first_row + t.dy);
        shot_active = 1;
        score = 65000;
        extra_man_points = 7;
        c.update();
        if (t.hit) {
            EXPECT_EQ(c.active, 0);
            EXPECT_EQ(c.timer->value, 0);
            EXPECT_EQ(shot_active, 0);
            EXPECT_EQ(score, 67000u);
            EXPECT_EQ(extra_man_points, 2007);
            EXPECT_EQ(effect_tune(), tune);
            EXPECT_TRUE(restored(100, K::first_row, 16, 8));
        } else {
            EXPECT_EQ(c.active, 1);
            EXPECT_EQ(c.timer->value, 500);
            EXPECT_EQ(shot_active, 1);
            EXPECT_EQ(score, 65000u);
            EXPECT_EQ(effect_count, 0);
        }
    }
}

// 500 in shot_x means no shot on the screen: a crosser still beyond the right edge
// around column 500 is not hit by a shot that has just been spent on a mushroom.
TYPED_TEST(CrossingTest, NoShotMarkDoesNotHitOneOffTheRightEdge) {
    auto& c = this->c;
    this->place(0, 491);
    shot_x = no_shot;
    shot_y = int16_t(c.y + 3);
    c.update();
    EXPECT_EQ(c.active, 1);
    EXPECT_EQ(score, 0u);
}

// Hit while partly beyond a side edge, only its on-screen columns are copied back.
TYPED_TEST(CrossingTest, HitAtAnEdgeRestoresOnlyItsColumnsOnTheScreen) {
    auto& c = this->c;
    struct Case {
        int16_t from_left, start_x, shot_x;
        int on_x; // 8 columns on the screen after the move
    } cases[] = {{1, -9, 3, 0}, {0, 313, 315, 312}};
    for (const Case& t : cases) {
        SCOPED_TRACE(t.start_x);
        prepare();
        this->place(t.from_left, t.start_x);
        const int16_t y = c.y;
        shot_x = t.shot_x;
        shot_y = int16_t(y + 3);
        c.update();
        ASSERT_EQ(c.active, 0);
        EXPECT_TRUE(restored(t.on_x, y, 8, 8));
        EXPECT_TRUE(untouched(0, y - 1, screen_width, 1));
        EXPECT_TRUE(untouched(0, y + 8, screen_width, 1));
        EXPECT_TRUE(untouched(t.on_x == 0 ? 8 : 0, y, screen_width - 8, 8));
    }
}

// Every earwig, worm and beetle times itself on a counter of its own.
TEST(CrosserCounters, EachRecordHasItsOwnCounter) {
    std::set<UserCounter*> counters;
    for (auto& e : earwigs)
        counters.insert(e.timer);
    for (auto& w : worms)
        counters.insert(w.timer);
    for (auto& b : beetles)
        counters.insert(b.timer);
    counters.erase(nullptr);
    EXPECT_EQ(counters.size(), size_t(earwig_capacity + worm_capacity + beetle_capacity));
    for (UserCounter* mine : counters) {
        bool listed = false;
        for (UserCounter* n = counter_list.next; n != nullptr; n = n->next)
            listed |= n == mine;
        EXPECT_TRUE(listed);
    }
}

} // namespace
