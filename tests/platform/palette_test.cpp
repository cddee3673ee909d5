// The title and game palettes, their loading, and the level rotation.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "machine/testing.h"
#include "machine/video.h"
#include "platform/video.h"

namespace {

struct Rgb {
    int entry;
    uint8_t red, green, blue;
};

void expect_entries(std::initializer_list<Rgb> entries) {
    for (const Rgb& e : entries) {
        EXPECT_EQ(palette.rgb[e.entry][0], e.red) << "entry " << e.entry;
        EXPECT_EQ(palette.rgb[e.entry][1], e.green) << "entry " << e.entry;
        EXPECT_EQ(palette.rgb[e.entry][2], e.blue) << "entry " << e.entry;
    }
}

std::vector<uint8_t> snapshot() {
    return std::vector<uint8_t>(&palette.rgb[0][0], &palette.rgb[0][0] + 768);
}

class Palettes : public ::testing::Test {
  protected:
    void SetUp() override { machine::testing::reset_machine(); }
};

TEST_F(Palettes, RampsRunInSixteenSteps) {
    EXPECT_EQ(ramp_value(16, 16), 0);
    EXPECT_EQ(ramp_value(16, 17), 7);
    EXPECT_EQ(ramp_value(16, 18), 11);
    EXPECT_EQ(ramp_value(16, 31), 63);
    EXPECT_EQ(ramp_value(0, 15), 63);
}

TEST_F(Palettes, TheTitleColours) {
    Palette::clear();
    Palette::build_title();
    expect_entries({{0, 0, 0, 0},
                    {15, 63, 0, 0},
                    {16, 63, 0, 0},
                    {31, 63, 63, 63},
                    {96, 63, 63, 0},
                    {111, 63, 0, 0},
                    {113, 63, 0, 7},
                    {128, 63, 63, 0},
                    {143, 0, 63, 0},
                    {160, 0, 63, 63},
                    {175, 0, 0, 63},
                    {207, 63, 63, 63},
                    {223, 63, 63, 0},
                    {239, 63, 0, 63},
                    {240, 63, 0, 63},
                    {254, 4, 59, 63},
                    {255, 16, 11, 11}});
}

TEST_F(Palettes, TheGameColours) {
    Palette::build_title(); // every entry is rewritten
    Palette::build_game();
    expect_entries({{0, 0, 0, 0},
                    {15, 63, 0, 0},
                    {31, 63, 63, 63},
                    {47, 0, 63, 0},
                    {95, 63, 63, 63},
                    {96, 0, 0, 0},
                    {111, 63, 63, 0},
                    {127, 63, 63, 63},
                    {143, 0, 63, 63},
                    {160, 0, 0, 0},
                    {175, 63, 0, 63},
                    {176, 63, 0, 63},
                    {192, 0, 0, 0},
                    {193, 2, 2, 2},
                    {222, 60, 60, 60},
                    {223, 63, 63, 63},
                    {255, 16, 11, 11}});
    for (int i = 224; i <= 254; ++i)
        expect_entries({{i, 0, 0, 0}});
}

TEST_F(Palettes, LoadingWritesEveryColourRegister) {
    Palette::build_title();
    Palette::load();
    EXPECT_EQ(std::memcmp(machine::vga_dac(), &palette.rgb[0][0], 768), 0);
    Palette::clear();
    for (int i = 0; i < 256; ++i)
        expect_entries({{i, 0, 0, 0}});
    EXPECT_NE(machine::vga_dac()[111 * 3], 0); // clearing leaves the display alone
}

TEST_F(Palettes, EachLevelMovesTheColoursTwoRampsDownAndSevenComeFullCircle) {
    Palette::build_game();
    const std::vector<uint8_t> start = snapshot();
    auto old = [&](int entry, int channel) { return start[size_t(entry * 3 + channel)]; };
    Palette::rotate_level();
    for (int c = 0; c < 3; ++c) {
        EXPECT_EQ(palette.rgb[0][c], old(32, c));
        EXPECT_EQ(palette.rgb[191][c], old(223, c));
        EXPECT_EQ(palette.rgb[223][c], old(31, c));
        EXPECT_EQ(palette.rgb[255][c], old(255, c));
    }
    for (int k = 0; k < 256; ++k) {
        int from = k < 224 ? (k + 32) % 224 : k;
        for (int c = 0; c < 3; ++c)
            ASSERT_EQ(palette.rgb[k][c], old(from, c)) << k;
    }
    EXPECT_EQ(std::memcmp(machine::vga_dac(), &palette.rgb[0][0], 768), 0);
    for (int level = 2; level <= 7; ++level) {
        EXPECT_NE(snapshot(), start) << "after " << level - 1 << " rotations";
        Palette::rotate_level();
    }
    EXPECT_EQ(snapshot(), start);
}

} // namespace
