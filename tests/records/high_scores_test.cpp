// The high-score table: where a score goes, the screen, and the entry of a name and date.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "game/game_state.h"
#include "machine/core/dos_clock.h"
#include "machine/dos.h"
#include "machine/testing.h"
#include "records/data_file.h"
#include "records/data_file_calls.h"
#include "records/high_scores.h"
#include "tests/records/records_support.h"

namespace {

using namespace std::string_literals;
using records_test::attribute_at;
using records_test::background_at;
using records_test::screen_text;

// Scores 2000, 1900, ... 100; names "AAA", "BBB", ...; level i + 1.
HighScoreTable descending_table() {
    HighScoreTable t{};
    for (int i = 0; i < high_score_entries; ++i) {
        std::memset(t.names[i], 'A' + i, 3);
        t.scores[i] = uint32_t(100 * (20 - i));
        t.levels[i] = int16_t(i + 1);
        std::snprintf(t.dates[i], sizeof t.dates[i], "01/01/%02d", i);
    }
    return t;
}

bool same_entry(const HighScoreTable& a, int i, const HighScoreTable& b, int j) {
    return std::strcmp(a.names[i], b.names[j]) == 0 && a.scores[i] == b.scores[j] &&
           a.levels[i] == b.levels[j] && std::strcmp(a.dates[i], b.dates[j]) == 0;
}

std::string encoded(const HighScoreTable& table) {
    uint8_t bytes[high_score_file_bytes];
    encode_high_scores(table, bytes);
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

// The table in memory and on disk, as a game that has just loaded it has them.
// The descending table with "NEW" entered for 1550 points at level 9 on 7 March 1991.
HighScoreTable with_new_entry() {
    HighScoreTable t = descending_table();
    int place = open_high_score_place(t, 1550);
    std::memcpy(t.names[place], "NEW", 4);
    t.scores[place] = 1550;
    t.levels[place] = 9;
    std::memcpy(t.dates[place], " 3/ 7/91", 9);
    return t;
}

void as_loaded(const HighScoreTable& table) {
    high_scores = table;
    testsupport::write_file("snarl.dat", encoded(table));
}

class HighScores : public ::testing::Test {
  protected:
    void SetUp() override {
        machine::testing::reset_machine(); // the calendar shows 7 March 1991
        data_file_calls = machine_file_calls;
        as_loaded(descending_table());
        score = 0;
        level = 1;
    }
    records_test::ScratchDirectory dir;
};

TEST_F(HighScores, PlaceOfTheFinalScore) {
    struct Case {
        uint32_t score;
        int place;
    };
    const Case cases[] = {
        {2001, 0},                              // above all
        {4000000000u, 0},                       // unsigned comparison
        {1500, 6},                              // equal to entry 5: goes directly below it
        {1550, 5},        {101, 19}, {100, 20}, // equal to the last entry
        {50, 20},         {0, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.score);
        const HighScoreTable before = descending_table();
        high_scores = before;
        score = c.score;
        int place = find_high_score_place();
        EXPECT_EQ(place, c.place);
        if (place == 20) {
            EXPECT_EQ(std::memcmp(&high_scores, &before, sizeof before), 0);
            continue;
        }
        for (int k = 0; k <= place; ++k)
            EXPECT_TRUE(same_entry(high_scores, k, before, k)) << k;
        for (int k = place + 1; k < 20; ++k) {
            EXPECT_TRUE(same_entry(high_scores, k, before, k - 1)) << k;
        }
    }
}

TEST_F(HighScores, ZeroNeverQualifies) {
    high_scores = HighScoreTable{};
    for (int i = 0; i < 20; ++i)
        std::memcpy(high_scores.names[i], "---", 4);
    score = 0;
    EXPECT_EQ(find_high_score_place(), 20);
    score = 1;
    EXPECT_EQ(find_high_score_place(), 0);
}

TEST_F(HighScores, MovedNamesAndDatesArePaddedToTheirSlots) {
    std::memcpy(high_scores.names[3], "AB", 3);
    std::memcpy(high_scores.dates[3], "1/2/3", 6);
    high_scores.names[4][0] = 0;
    high_scores.dates[4][0] = 0;
    score = 1750; // place 3
    ASSERT_EQ(find_high_score_place(), 3);
    EXPECT_STREQ(high_scores.names[4], " AB");
    EXPECT_STREQ(high_scores.dates[4], "   1/2/3");
    EXPECT_STREQ(high_scores.names[5], "   ");
    EXPECT_STREQ(high_scores.dates[5], "        ");
    EXPECT_STREQ(high_scores.names[3], "AB"); // keeps its contents until the entry
    EXPECT_STREQ(high_scores.names[6], "FFF");
}

TEST_F(HighScores, NameAndDateFieldsTakeWhatIsTyped) {
    struct Case {
        const char* what;
        std::string keys; // both fields; the Esc that leaves the table follows
        const char* name;
        const char* date;
    };
    const Case cases[] = {
        {"Enter at once in both", "\r\r", "   ", " 3/ 7/91"},
        {"nine characters", "ABCDEFGHI\r\r", "GHI", " 3/ 7/91"},
        {"Esc moves on to the date", "Q\x1bZ\r", "Q  ", "Z3/ 7/91"},
        {"date wraps after eight", "AB\r12/25/99X\x1b", "AB ", "X2/25/99"},
        {"any printable bytes", "\xe9\xfe~\r\x80 ]\r", "\xe9\xfe~", "\x80 ] 7/91"},
        {"control and arrow keys type nothing", "\x08Z\t\0H\x1f\r\0K\r"s, "Z  ", " 3/ 7/91"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        machine::testing::reset_machine();
        as_loaded(descending_table());
        score = 1550;
        level = 42;
        records_test::type_text(c.keys + "x\x1b"); // other keys do not leave the table
        records_test::close_window_when_keys_run_out();
        int place = find_high_score_place();
        ASSERT_EQ(place, 5);
        EXPECT_NO_THROW(enter_high_score(place));
        EXPECT_STREQ(high_scores.names[5], c.name);
        EXPECT_STREQ(high_scores.dates[5], c.date);
        EXPECT_EQ(high_scores.scores[5], 1550u);
        EXPECT_EQ(high_scores.levels[5], 42);
        EXPECT_TRUE(same_entry(high_scores, 6, descending_table(), 5));
        EXPECT_EQ(testsupport::read_file(dir.file("snarl.dat")), encoded(high_scores));
    }
}

TEST_F(HighScores, EntryScreenAfterTheName) {
    score = 123456;
    level = 17;
    records_test::type_text("Rex\r\r\x1b");
    records_test::close_window_when_keys_run_out();
    enter_high_score(find_high_score_place());

    // The new entry is first, red on cyan; the old first entry is now second.
    EXPECT_EQ(screen_text(1, 4, 39), " 1. Rex         123456   17     3/ 7/91");
    EXPECT_EQ(screen_text(1, 5, 39), " 2. AAA           2000    1    01/01/00");
    for (int column : {1, 5, 13, 25, 39})
        EXPECT_EQ(attribute_at(column, 4), 0x34) << column;
    EXPECT_EQ(attribute_at(5, 5), 0x31);
    EXPECT_EQ(screen_text(5, 25, 24), "Press [Esc] key to Exit.");
    EXPECT_EQ(attribute_at(5, 25), 0x4F);
    EXPECT_EQ(machine::console_cursor_shape(), machine::CursorShape::hidden);
}

TEST_F(HighScores, DateIsMonthDayAndTwoDigitsOfTheYear) {
    struct Case {
        int64_t seconds; // noon UTC of the day
        const char* date;
    };
    const Case cases[] = {
        {978264000, "12/31/ 0"},  // 31 December 2000
        {1104667200, " 1/ 2/ 5"}, // 2 January 2005
        {946728000, " 1/ 1/ 0"},  // 1 January 2000
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.date);
        machine::testing::reset_machine();
        machine::core::set_calendar_start(c.seconds);
        as_loaded(descending_table());
        score = 5000;
        records_test::type_text("\r\r\x1b");
        enter_high_score(find_high_score_place());
        EXPECT_STREQ(high_scores.dates[0], c.date);
    }
}

TEST_F(HighScores, ClosingTheWindowWhileTypingKeepsTheName) {
    score = 1550;
    records_test::type_text("QR");
    records_test::close_window_when_keys_run_out();
    EXPECT_THROW(enter_high_score(find_high_score_place()), machine::WindowClosed);
    EXPECT_STREQ(high_scores.names[5], "QR ");
    HighScoreTable saved{};
    std::string bytes = testsupport::read_file(dir.file("snarl.dat"));
    ASSERT_EQ(bytes.size(), 380u);
    decode_high_scores(reinterpret_cast<const uint8_t*>(bytes.data()), 380, saved);
    EXPECT_STREQ(saved.names[5], "QR ");
    EXPECT_EQ(saved.scores[5], 1550u);
}

// While a field is typed into, it blinks red on light grey and the cursor shows where the
// next character goes (here as the window closes in the middle of typing).
TEST_F(HighScores, TheFieldBeingTypedBlinksRedUnderAVisibleCursor) {
    struct Case {
        const char* what;
        const char* keys;
        int first_column, length, cursor_column;
    };
    const Case cases[] = {
        {"name", "QR", 5, 3, 7},
        {"date", "ABC\r1", 32, 8, 33},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        machine::testing::reset_machine();
        as_loaded(descending_table());
        score = 1550; // place 5, row 9
        records_test::type_text(c.keys);
        records_test::close_window_when_keys_run_out();
        EXPECT_THROW(enter_high_score(find_high_score_place()), machine::WindowClosed);
        for (int column = c.first_column; column < c.first_column + c.length; ++column)
            EXPECT_EQ(attribute_at(column, 9), 0xF4) << column; // 128 + red on light grey
        EXPECT_EQ(machine::console_cursor_shape(), machine::CursorShape::normal);
        EXPECT_EQ(machine::console_column(), c.cursor_column);
        EXPECT_EQ(machine::console_row(), 9);
    }
}

TEST_F(HighScores, EntryGoesOnWhenTheSaveFails) {
    testsupport::write_file(dir.file("snarl.dat"), encoded(descending_table()));
    data_file_calls.write = [](int, const void*, size_t) { return -1L; }; // a full disk
    score = 1550;
    records_test::type_text("NEW\r\r\x1b");
    EXPECT_NO_THROW(enter_high_score(find_high_score_place()));
    EXPECT_STREQ(high_scores.names[5], "NEW");
    EXPECT_EQ(testsupport::read_file(dir.file("snarl.dat")), encoded(descending_table()));
    data_file_calls = machine_file_calls;
}

// Another game saved while this one ran: the save puts the entry into the table on disk
// by the game's ordering, and that merged table is what the screen shows after it.
// The first file put in place where its folder cannot be brought to the disk: the entry
// is in the table once, not merged a second time into what took for another game's file,
// and the save says that it may not have reached the disk, as a replacement's does.
TEST_F(HighScores, AFirstFileWhoseFolderIsNotSyncedHoldsTheEntryOnceAndSaysSo) {
    high_scores = descending_table(); // as loaded, and the file gone since
    std::filesystem::remove(dir.file("snarl.dat"));
    score = 1550;
    level = 9;
    machine::testing::fail_next_folder_sync();
    records_test::type_text("NEW\r\r\x1b");
    ::testing::internal::CaptureStderr();
    enter_high_score(find_high_score_place());
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(testsupport::read_file(dir.file("snarl.dat")), encoded(with_new_entry()));
    EXPECT_EQ(encoded(high_scores), encoded(with_new_entry()));
    EXPECT_EQ(err, "Error: Unable to save data file \"snarl.dat\": The folder could not be "
                   "synced.\n");
    EXPECT_EQ(screen_text(5, 24, 29), "The table could not be saved.");
}

// On a file system that takes no locks (ENOLCK; an NFS home takes no exclusive lock on a
// file open for reading) the table is read at the start and saved after an entry.
TEST_F(HighScores, WithoutLocksTheTableIsReadAndSaved) {
    machine::testing::fail_locks_with(ENOLCK);
    std::memset(&high_scores, 0, sizeof high_scores);
    load_high_scores();
    EXPECT_EQ(encoded(high_scores), encoded(descending_table()));
    score = 1550;
    level = 9;
    records_test::type_text("NEW\r\r\x1b");
    enter_high_score(find_high_score_place());
    machine::testing::fail_locks_with(0);
    EXPECT_EQ(testsupport::read_file(dir.file("snarl.dat")), encoded(with_new_entry()));
}

TEST_F(HighScores, TheSaveMergesWithWhatAnotherGameSaved) {
    HighScoreTable theirs = descending_table();
    score = 1950; // their entry, at place 1
    level = 3;
    ASSERT_EQ(open_high_score_place(theirs, score), 1);
    std::memcpy(theirs.names[1], "OTH", 4);
    theirs.scores[1] = 1950;
    theirs.levels[1] = 3;
    std::memcpy(theirs.dates[1], "12/24/26", 9);
    testsupport::write_file("snarl.dat", encoded(theirs)); // after this game loaded

    score = 1550; // place 5 in this game's table, 6 in the merged one
    level = 9;
    records_test::type_text("NEW\r\r\x1b");
    enter_high_score(find_high_score_place());
    HighScoreTable merged = theirs;
    int place = open_high_score_place(merged, 1550);
    ASSERT_EQ(place, 6);
    std::memcpy(merged.names[6], "NEW", 4);
    merged.scores[6] = 1550;
    merged.levels[6] = 9;
    std::memcpy(merged.dates[6], " 3/ 7/91", 9);
    EXPECT_EQ(testsupport::read_file(dir.file("snarl.dat")), encoded(merged));
    EXPECT_EQ(encoded(high_scores), encoded(merged));
    EXPECT_EQ(screen_text(1, 5, 39), " 2. OTH           1950    3    12/24/26");
    EXPECT_EQ(screen_text(1, 10, 39), " 7. NEW           1550    9     3/ 7/91");
    EXPECT_EQ(attribute_at(5, 10), 0x34) << "the new entry red on cyan";
    EXPECT_EQ(attribute_at(5, 9), 0x31);
    EXPECT_EQ(screen_text(5, 25, 24), "Press [Esc] key to Exit.");
    EXPECT_EQ(attribute_at(5, 25), 0x4F);
}

TEST_F(HighScores, TwentyBetterGamesOnDiskLeaveTheFileAsItIs) {
    HighScoreTable theirs = descending_table();
    for (auto& s : theirs.scores)
        s += 100000;
    testsupport::write_file("snarl.dat", encoded(theirs));
    score = 1550;
    records_test::type_text("NEW\r\r\x1b");
    enter_high_score(find_high_score_place());
    EXPECT_EQ(testsupport::read_file(dir.file("snarl.dat")), encoded(theirs));
    EXPECT_EQ(encoded(high_scores), encoded(theirs)) << "the table shown is the one on disk";
    EXPECT_EQ(screen_text(1, 23, 12), "20. TTT     ");
}

TEST_F(HighScores, ATableThatCannotBeReadAtTheSaveIsKeptAndTheSaveSaysSo) {
    std::filesystem::remove(dir.file("snarl.dat"));
    std::filesystem::create_directory(dir.file("snarl.dat"));
    score = 1550;
    records_test::type_text("NEW\r\r\x1b");
    ::testing::internal::CaptureStderr();
    enter_high_score(find_high_score_place());
    std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "Error: Unable to open data file \"snarl.dat\": Is a directory.\n");
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("snarl.dat")));
    EXPECT_STREQ(high_scores.names[5], "NEW") << "the entry stays in the table shown";
    EXPECT_EQ(screen_text(5, 24, 29), "The table could not be saved.");
    EXPECT_EQ(screen_text(5, 25, 24), "Press [Esc] key to Exit.");
}

TEST_F(HighScores, NoPlaceNoEntry) {
    const HighScoreTable before = high_scores;
    std::filesystem::remove(dir.file("snarl.dat"));
    enter_high_score(20);
    EXPECT_EQ(std::memcmp(&high_scores, &before, sizeof before), 0);
    EXPECT_FALSE(std::filesystem::exists(dir.file("snarl.dat")));
}

TEST_F(HighScores, TableScreenShowsTheTableAsStored) {
    // Unsorted and with extreme values; the file on disk is not read again.
    std::memcpy(high_scores.names[0], "AB", 3);
    high_scores.scores[0] = 4000000000u;
    high_scores.levels[0] = -2;
    high_scores.scores[19] = 99999;
    testsupport::write_file(dir.file("snarl.dat"), std::string(380, 'x'));
    records_test::type_text("a\r"s + "\0H"s + "\x1b");
    records_test::close_window_when_keys_run_out();
    EXPECT_NO_THROW(show_high_scores());

    ASSERT_EQ(machine::console_columns(), 40);
    EXPECT_EQ(screen_text(9, 1, 21), "H I G H   S C O R E S");
    for (int column = 1; column <= 40; ++column)
        EXPECT_EQ(background_at(column, 1), 5);
    EXPECT_EQ(attribute_at(9, 1), 0x5F);
    EXPECT_EQ(background_at(1, 2), 6);
    EXPECT_EQ(screen_text(1, 3, 35), "    Player  Score       Level  Date");
    for (int column : {5, 13, 25, 32})
        EXPECT_EQ(attribute_at(column, 3), 0x71);
    EXPECT_EQ(background_at(11, 3), 6);
    EXPECT_EQ(screen_text(1, 4, 39), " 1.  AB     4000000000   -2    01/01/00");
    EXPECT_EQ(screen_text(1, 23, 39), "20. TTT          99999   20    01/01/19");
    EXPECT_EQ(attribute_at(1, 4), 0x31);
    EXPECT_EQ(background_at(4, 4), 6); // between the fields the screen stays brown
    EXPECT_EQ(background_at(40, 23), 6);
    EXPECT_EQ(screen_text(5, 25, 24), "Press [Esc] key to Exit.");
    EXPECT_EQ(attribute_at(5, 25), 0x3F);
    EXPECT_EQ(machine::console_cursor_shape(), machine::CursorShape::hidden);
}

} // namespace
