// Random numbers: the bounds of random_below and random_between, and reseeding.
#include <gtest/gtest.h>

#include <vector>

#include "machine/dos.h"
#include "machine/testing.h"
#include "platform/timer.h"

namespace {

// Checks the range of the generator, the two bounded helpers and seeding from the clock. The fixed
// seed makes the long series of draws the same on each run, so the checks on how often values turn
// up do not fail by chance.
class Random : public ::testing::Test {
  protected:
    void SetUp() override {
        machine::testing::reset_machine();
        random_seed(1234);
    }
};

TEST_F(Random, TheGeneratorCoversFifteenBits) {
    int16_t lowest = 32767, highest = 0;
    for (int i = 0; i < 20000; ++i) {
        int16_t r = random_next();
        ASSERT_GE(r, 0);
        lowest = std::min(lowest, r);
        highest = std::max(highest, r);
    }
    // About ten of the 20000 draws fall in each outer band of 16 values, so both ends should be
    // reached.
    EXPECT_LT(lowest, 16);
    EXPECT_GT(highest, 32767 - 16);
}

TEST_F(Random, BelowGivesEveryValueUnderTheBound) {
    // A bound of 0 leaves no value to choose from; the answer is then 0, the same as for 1.
    for (int16_t n : {0, 1}) {
        for (int i = 0; i < 1000; ++i)
            ASSERT_EQ(random_below(n), 0) << "n " << n;
    }
    std::vector<int> seen(40, 0);
    for (int i = 0; i < 8000; ++i) {
        int16_t r = random_below(40);
        ASSERT_GE(r, 0);
        ASSERT_LT(r, 40);
        ++seen[size_t(r)];
    }
    for (int count : seen)
        EXPECT_GT(count, 100); // about 200 each
}

TEST_F(Random, BetweenTakesItsBoundsInEitherOrder) {
    EXPECT_EQ(random_between(5, 5), 5);
    EXPECT_EQ(random_between(-3, -3), -3);
    struct Bounds {
        int16_t a, b;
    };
    // Both bounds are included. The widest range has 1501 values, so each is drawn about 13 times
    // in 20000.
    for (Bounds bounds : {Bounds{500, 2000}, Bounds{2000, 500}, Bounds{-2, 2}, Bounds{7, 8}}) {
        int16_t lower = std::min(bounds.a, bounds.b), upper = std::max(bounds.a, bounds.b);
        bool hit_lower = false, hit_upper = false;
        for (int i = 0; i < 20000; ++i) {
            int16_t r = random_between(bounds.a, bounds.b);
            ASSERT_GE(r, lower);
            ASSERT_LE(r, upper);
            hit_lower = hit_lower || r == lower;
            hit_upper = hit_upper || r == upper;
        }
        EXPECT_TRUE(hit_lower && hit_upper) << bounds.a << ", " << bounds.b;
    }
}

TEST_F(Random, SeedingFromTheClockRepeatsWithinASecond) {
    seed_random();
    std::vector<int16_t> first;
    for (int i = 0; i < 10; ++i)
        first.push_back(random_next());
    machine::testing::advance_ms(300);
    seed_random();
    std::vector<int16_t> again;
    for (int i = 0; i < 10; ++i)
        again.push_back(random_next());
    EXPECT_EQ(first, again);

    // Still in the same second: the seed is the low 16 bits of the DOS time in seconds.
    random_seed(uint16_t(machine::dos_time_seconds() & 0xFFFF));
    EXPECT_EQ(random_next(), first[0]);
    // A full second always changes the seed, whatever part of a second has already passed.
    machine::testing::advance_ms(1000);
    seed_random();
    EXPECT_NE(random_next(), first[0]);
}

} // namespace
