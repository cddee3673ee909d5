// Whole sessions on the headless machine: a game whose score enters the table, the file
// it leaves, and the table read back at the next start.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/headless_run.h"

namespace {

// A plain title picture: 6609 runs and one literal byte, 19828 bytes for 64000 pixels.
std::string plain_picture() {
    std::string bytes;
    for (int i = 0; i < 6609; ++i)
        bytes += {'\x1b', '\x02', char(i < 4518 ? 10 : 9)};
    bytes += '\x03';
    return bytes;
}

std::string default_entry_dates() {
    std::string dates;
    for (int i = 0; i < 19; ++i)
        dates += std::string("?\?/?\?/?\?") + '\0';
    return dates;
}

std::string row(const std::string& dump, int row) {
    size_t start = 0;
    for (int i = 1; i < row; ++i)
        start = dump.find('\n', start) + 1;
    return dump.substr(start, dump.find('\n', start) - start);
}

testsupport::RunOptions session(const std::string& script) {
    testsupport::RunOptions o;
    o.script = script;
    o.game_args = {"-notest"};
    o.options = {"--max-seconds", "120"};
    o.with_picture = false;
    o.files = {{"SNARL14.PIC", plain_picture()}};
    return o;
}

TEST(RecordsSession, GameEndsWithANameEnteredAndTheFileSaved) {
    // Play, keep the fire button down for a while to chip mushrooms, end the game with
    // Esc, press a key, type five letters (the last two overwrite the first two), take
    // the date as proposed, leave the table and quit.
    testsupport::Run run = testsupport::run_headless(session(R"(
@1000 move 120 190
+100 press left
+100 release left
+2000 press left
+3000 release left
+500 key esc
+2000 key x
+1000 type ABCDE
+100 key enter
+100 key enter
+500 text table.txt
+100 key esc
+1000 key esc
)"));
    ASSERT_EQ(run.status, 0) << run.err;
    std::string table = run.read("table.txt");
    std::string first = row(table, 4);
    ASSERT_EQ(first.substr(0, 7), " 1. DEC") << table;
    unsigned long points = std::stoul(first.substr(12, 10));
    EXPECT_GT(points, 0u);
    EXPECT_EQ(first.substr(24, 15), "  1     3/ 7/91");
    EXPECT_EQ(row(table, 5).substr(0, 39), " 2. ---              0    1    ?\?/?\?/?\?");

    std::string expected = std::string("DEC", 4);
    for (int i = 1; i < 20; ++i)
        expected += std::string("---", 4);
    for (int b = 0; b < 4; ++b)
        expected += char((points >> (8 * b)) & 0xFF);
    expected += std::string(76, '\0');
    for (int i = 0; i < 20; ++i)
        expected += std::string("\x01\x00", 2);
    expected += std::string(" 3/ 7/91", 9) + default_entry_dates();
    EXPECT_EQ(run.read("snarl.dat"), expected);
    EXPECT_FALSE(run.exists("snarl.tmp"));

    // The next start reads the table back and shows it from the menu.
    testsupport::RunOptions next = session(R"(
@1000 move 200 190
+100 press left
+100 release left
+500 text table.txt
+100 key esc
+1000 key esc
)");
    next.files.push_back({"snarl.dat", expected});
    testsupport::Run again = testsupport::run_headless(next);
    ASSERT_EQ(again.status, 0) << again.err;
    EXPECT_EQ(row(again.read("table.txt"), 4), first);
    EXPECT_EQ(again.read("snarl.dat"), expected);
}

TEST(RecordsSession, GameAtOtherSettingsNeverReachesTheTable) {
    // Men 9 on the options screen; the same game then offers no entry, and the file
    // stays as it was created.
    testsupport::Run run = testsupport::run_headless(session(R"(
@1000 move 40 190
+100 press left
+100 release left
+500 key up
+100 key up
+100 key right
+100 key down
+100 key enter
+1000 move 120 190
+100 press left
+100 release left
+2000 press left
+3000 release left
+500 key esc
+2000 key x
+1000 text after.txt
+100 key esc
)"));
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.read("after.txt").find("H I G H"), std::string::npos);
    std::string file = run.read("snarl.dat");
    ASSERT_EQ(file.size(), 380u);
    EXPECT_EQ(file.substr(0, 4), std::string("---", 4));
    EXPECT_EQ(file.substr(80, 4), std::string(4, '\0'));
}

} // namespace
