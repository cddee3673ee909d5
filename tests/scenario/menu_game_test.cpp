// A whole session through the runner: the title menu, a game played by a moving, firing
// script, Esc, the key wait, the name entry of a qualifying game and the menu again.
#include <gtest/gtest.h>

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "tests/scenario/scenario_script.h"
#include "tests/support/headless_run.h"

namespace {

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

// The text at 1-based column `column` of a dumped row.
std::string at_column(const std::string& row, int column, int count) {
    return row.size() >= size_t(column - 1 + count) ? row.substr(column - 1, count) : "";
}

TEST(MenuGame, PlayFromTheMenuEscTheKeyWaitTheNameAndBackToTheMenu) {
    scenario::Script s;
    s.at(2000, "shot title_before.png");
    s.click(2500, 120, 190); // Play
    s.sweep(3000, 23000);
    s.at(12000, "text playing.txt");
    s.at(23500, "key esc");
    s.at(24500, "text waiting.txt"); // the game's screen stays until a key
    s.at(25000, "key x");
    s.at(26000, "text entry.txt");
    s.at(26500, "type ABC");
    s.at(27000, "key enter"); // the name
    s.at(27500, "key enter"); // the date as proposed
    s.at(28000, "text table.txt");
    s.at(28500, "key esc");
    s.at(30000, "shot title_after.png");
    s.at(31000, "key esc"); // quits from the menu

    testsupport::RunOptions options;
    options.script = s.text();
    options.game_args = {"-notest"};
    testsupport::Run run = testsupport::run_headless(options);
    ASSERT_EQ(run.status, 0) << run.err;

    const auto playing = lines_of(run.read("playing.txt"));
    ASSERT_GE(playing.size(), 2u);
    EXPECT_EQ(at_column(playing[0], 20, 5), "HI:0 ") << "a fresh table's best score";
    EXPECT_EQ(at_column(playing[0], 34, 5), "Lvl:1");

    const auto waiting = lines_of(run.read("waiting.txt"));
    ASSERT_GE(waiting.size(), 1u);
    EXPECT_EQ(waiting[0], playing[0]) << "after Esc the game waits for a key on its own screen";

    // The name entry: place 1 holds the game's score, the level it ended on and the day.
    const auto entry = lines_of(run.read("entry.txt"));
    ASSERT_GE(entry.size(), 4u);
    EXPECT_EQ(at_column(entry[0], 9, 21), "H I G H   S C O R E S");
    const auto table = lines_of(run.read("table.txt"));
    ASSERT_GE(table.size(), 5u);
    const std::string& first = table[3];
    EXPECT_EQ(at_column(first, 1, 7), " 1. ABC");
    const unsigned long shown = std::stoul(at_column(first, 13, 10));
    EXPECT_GT(shown, 0u) << "firing chipped mushrooms at least";
    EXPECT_EQ(at_column(first, 25, 3), "  1");
    EXPECT_EQ(at_column(first, 32, 8), " 3/ 7/91");
    EXPECT_EQ(at_column(table[4], 1, 7), " 2. ---") << "nothing else entered the table";

    // The saved table: names of four bytes, then the scores.
    const std::string saved = run.read("snarl.dat");
    ASSERT_GE(saved.size(), 84u);
    EXPECT_EQ(saved.substr(0, 4), std::string("ABC\0", 4));
    uint32_t stored = 0;
    for (int i = 0; i < 4; ++i)
        stored |= uint32_t(uint8_t(saved[80 + i])) << (8 * i);
    EXPECT_EQ(stored, shown);

    EXPECT_EQ(run.read("title_after.png"), run.read("title_before.png"))
        << "the title menu is shown again as it was";
}

} // namespace
