// Recorded sessions whose whole outcome is pinned: the same script must give the same
// game, so a change of behaviour anywhere (a creature's rule, a random draw, a tune, the
// order of the frame) shows here at once.
//
// To regenerate the pinned values after a deliberate change of behaviour: run
//   snarlwyrm_tests --gtest_filter='Replay*'
// check that the new outcome is plausible (the failure messages give the table row,
// the status line and the counts; a hash prints in decimal, write it in hex), and copy
// the printed values into the expectations.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>

#include "tests/scenario/scenario_script.h"
#include "tests/support/headless_run.h"

namespace {

size_t line_count(const std::string& text) {
    size_t n = 0;
    for (char c : text)
        n += c == '\n';
    return n;
}

std::string line(const std::string& text, int index) {
    std::istringstream in(text);
    std::string l;
    for (int i = 0; i <= index && std::getline(in, l); ++i) {
    }
    return l;
}

// A default game played by the sweeping script for a minute, ended by Esc, then the
// name entry and the menu's Esc.
TEST(Replay, AMinuteOfADefaultGameAndTheNameEntry) {
    scenario::Script s;
    s.click(2500, 120, 190);
    s.sweep(3000, 60000);
    s.at(60000, "key esc");
    s.at(61000, "key x"); // the key after the game
    s.at(62000, "type RPL");
    s.at(62500, "key enter");
    s.at(63000, "key enter");
    s.at(63500, "text table.txt");
    s.at(64000, "key esc");
    s.at(65000, "key esc");

    testsupport::RunOptions options;
    options.script = s.text();
    options.game_args = {"-notest"};
    options.speaker_log = true;
    testsupport::Run run = testsupport::run_headless(options);
    ASSERT_EQ(run.status, 0) << run.err;

    const std::string table = run.read("table.txt");
    const std::string speaker = run.read("speaker.log");
    EXPECT_EQ(line(table, 3), " 1. RPL           7591    1     3/ 7/91 ");
    EXPECT_EQ(scenario::fnv1a(run.read("snarl.dat")), 0x3e8807bc0bde9632ull);
    EXPECT_EQ(line_count(speaker), 15461u);
    EXPECT_EQ(scenario::fnv1a(speaker), 0x32410bd6a8f5ef3dull);
}

// From Difficulty Level 4 with Invincibility on, through level 5's insect wave and on,
// ended by Esc.
TEST(Replay, AnInvincibleGameFromLevelFourThroughTheInsectWave) {
    scenario::Script s;
    int t = scenario::set_options(s, 2000, 4, true);
    s.click(t, 120, 190);
    s.sweep(t + 500, 250000);
    s.at(250000, "text status.txt");
    s.at(250500, "key esc");
    s.at(251000, "key x");
    s.at(252000, "key esc");

    testsupport::RunOptions options;
    options.script = s.text();
    options.game_args = {"-notest"};
    options.speaker_log = true;
    testsupport::Run run = testsupport::run_headless(options);
    ASSERT_EQ(run.status, 0) << run.err;

    const std::string speaker = run.read("speaker.log");
    EXPECT_EQ(line(run.read("status.txt"), 0), "                   HI:0          Lvl:10 ");
    EXPECT_EQ(line_count(speaker), 62199u);
    EXPECT_EQ(scenario::fnv1a(speaker), 0xe886bb5adb367282ull);
    EXPECT_EQ(run.read("snarl.dat").substr(0, 4), std::string("---\0", 4))
        << "an invincible game stays out of the table";
}

} // namespace
