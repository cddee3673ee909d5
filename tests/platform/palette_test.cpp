// The title and game palettes, their loading, and the level rotation.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "machine/testing.h"
#include "machine/video.h"
#include "platform/video.h"

namespace {

// Builds the title and game palettes in the global palette and compares them with hand-picked
// entries, then with a full table computed here from ramp codes. The later tests follow the
// colours on to the emulated display registers, and through the level rotation, which works on the
// palette already built. An entry is three bytes, red, green and blue, with values from 0 to 63.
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

// Copies all 256 * 3 = 768 bytes, so that the result keeps its values when the palette is rotated
// later.
std::vector<uint8_t> snapshot() {
    return std::vector<uint8_t>(&palette.rgb[0][0], &palette.rgb[0][0] + 768);
}

class Palettes : public ::testing::Test {
  protected:
    void SetUp() override { machine::testing::reset_machine(); }
};

TEST_F(Palettes, RampsRunInSixteenSteps) {
    // The first argument is the ramp's first entry, the second the entry wanted. Step 0 is 0 and
    // step k is 4 * k + 3, so entry 18 of the ramp at 16 is step 2, 11, and step 15 reaches the
    // full 63.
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
    // The title fills these entries with colour, for example 240 with 63, 0, 63, so black here
    // shows that build_game clears what it does not use.
    for (int i = 224; i <= 254; ++i)
        expect_entries({{i, 0, 0, 0}});
}

// Every entry of both palettes from the tables of ramps: for each ramp of 16 entries the
// red, green and blue channel as 0, 63 ('6'), the rising value v ('v') or 63 - v ('w').
uint8_t channel(char code, uint8_t v) {
    // The value v stays within 0 to 63, so 63 - v cannot wrap below zero.
    switch (code) {
    case '0':
        return 0;
    case '6':
        return 63;
    case 'v':
        return v;
    default:
        return uint8_t(63 - v);
    }
}

// Computes the expected 768 bytes without using the palette code. Ramp b covers entries b * 16 to
// b * 16 + 15, and entries beyond the last ramp given stay black. For b = 1, k = 1 and the code
// "6vv", entry 17 gets v = 7 and so the colour 63, 7, 7.
std::vector<uint8_t> from_ramps(const std::vector<const char*>& ramps) {
    std::vector<uint8_t> rgb(768, 0);
    for (size_t b = 0; b < ramps.size(); ++b)
        for (int k = 0; k < 16; ++k) {
            uint8_t v = uint8_t(k == 0 ? 0 : 4 * k + 3);
            for (int c = 0; c < 3; ++c)
                rgb[(b * 16 + size_t(k)) * 3 + size_t(c)] = channel(ramps[b][c], v);
        }
    // Must come after the ramps: the title has all sixteen, and its last one also writes entry
    // 255.
    rgb[255 * 3] = 16; // the dark brown of the empty player zone, over the last ramp
    rgb[255 * 3 + 1] = 11;
    rgb[255 * 3 + 2] = 11;
    return rgb;
}

TEST_F(Palettes, EveryEntryOfTheTitleAndTheGamePalette) {
    const std::vector<uint8_t> title =
        from_ramps({"v00", "6vv", "0v0", "v6v", "00v", "vv6", "6w0", "60v", "w60", "06v", "0w6",
                    "v06", "vvv", "66w", "v0v", "wv6"});
    std::vector<uint8_t> game = from_ramps(
        {"v00", "6vv", "0v0", "v6v", "00v", "vv6", "vv0", "66v", "0vv", "v66", "v0v", "6v6"});
    // The twelve game ramps end at entry 191. The grey rises by 2 per entry, 193 being 2 and 222
    // being 60; the last entry is set to 63 because the step alone would stop at 62.
    for (int i = 192; i <= 223; ++i) // the grey ramp of 32 steps
        for (int c = 0; c < 3; ++c)
            game[size_t(i * 3 + c)] = uint8_t(i == 223 ? 63 : 2 * (i - 192));

    Palette::clear();
    Palette::build_title();
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(palette.rgb[i][c], title[size_t(i * 3 + c)]) << "title " << i << "." << c;
    // Built on top of the title without clearing, so a title colour left behind would show up as a
    // difference.
    Palette::build_game();
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(palette.rgb[i][c], game[size_t(i * 3 + c)]) << "game " << i << "." << c;
}

TEST_F(Palettes, LoadingWritesEveryColourRegister) {
    Palette::build_title();
    Palette::load();
    EXPECT_EQ(std::memcmp(machine::vga_dac(), &palette.rgb[0][0], 768), 0);
    Palette::clear();
    for (int i = 0; i < 256; ++i)
        expect_entries({{i, 0, 0, 0}});
    // Entry 111 is full red in the title, so a zero here would mean that clear had reached the
    // registers.
    EXPECT_NE(machine::vga_dac()[111 * 3], 0); // clearing leaves the display alone
}

TEST_F(Palettes, EachLevelMovesTheColoursTwoRampsDownAndSevenComeFullCircle) {
    Palette::build_game();
    const std::vector<uint8_t> start = snapshot();
    auto old = [&](int entry, int channel) { return start[size_t(entry * 3 + channel)]; };
    Palette::rotate_level();
    for (int c = 0; c < 3; ++c) {
        // Only entries 0 to 223 turn, and each takes the colour 32 places above it. Entry 223
        // wraps round to (223 + 32) % 224 = 31, while 224 to 255, with the brown at 255, stay put.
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
    // No load is called here: the rotation itself has to bring the display registers up to date.
    EXPECT_EQ(std::memcmp(machine::vga_dac(), &palette.rgb[0][0], 768), 0);
    // One rotation is already done, so six more make seven, and 7 * 32 = 224 is one full turn. The
    // check before each step shows that the palette does not come back earlier.
    for (int level = 2; level <= 7; ++level) {
        EXPECT_NE(snapshot(), start) << "after " << level - 1 << " rotations";
        Palette::rotate_level();
    }
    EXPECT_EQ(snapshot(), start);
}

} // namespace
