// The data file: its exact bytes, reading what is there, and saves that never lose it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "machine/core/core.h"
#include "machine/dos.h"
#include "machine/testing.h"
#include "records/data_file.h"
#include "records/data_file_calls.h"
#include "tests/records/records_support.h"

namespace {

const std::string unknown_date = "?\?/?\?/?\?"; // "??/??/??"

using testsupport::read_file;
using testsupport::write_file;

std::string default_file_bytes() {
    std::string bytes;
    for (int i = 0; i < 20; ++i)
        bytes += std::string("---\0", 4);
    bytes += std::string(80, '\0');
    for (int i = 0; i < 20; ++i)
        bytes += std::string("\x01\x00", 2);
    for (int i = 0; i < 20; ++i)
        bytes += unknown_date + '\0';
    return bytes;
}

std::string encoded(const HighScoreTable& table) {
    uint8_t bytes[high_score_file_bytes];
    encode_high_scores(table, bytes);
    return std::string(reinterpret_cast<const char*>(bytes), sizeof bytes);
}

bool same_table(const HighScoreTable& a, const HighScoreTable& b) {
    return std::memcmp(&a, &b, sizeof a) == 0;
}

HighScoreTable sample_table() {
    HighScoreTable t{};
    for (int i = 0; i < high_score_entries; ++i) {
        std::snprintf(t.names[i], sizeof t.names[i], "%c%c", 'A' + i, 'a' + i);
        t.scores[i] = uint32_t(4000000000u - 1000u * uint32_t(i));
        t.levels[i] = int16_t(500 - 37 * i);
        std::snprintf(t.dates[i], sizeof t.dates[i], "%2i/%2i/%2i", 1 + i % 12, 1 + i, 90 + i % 10);
    }
    std::memcpy(t.names[3], "\xe9\xff!", 4); // any byte 32..255 can be typed
    t.scores[19] = 70000;                    // above 16 bits
    t.levels[18] = -2;
    return t;
}

class DataFile : public ::testing::Test {
  protected:
    void SetUp() override {
        machine::testing::reset_machine();
        data_file_calls = machine_file_calls;
        high_scores = HighScoreTable{};
    }
    void TearDown() override { data_file_calls = machine_file_calls; }
    records_test::ScratchDirectory dir;
};

TEST_F(DataFile, MissingFileIsCreatedWithTheDefaultEntries) {
    load_high_scores();
    std::string bytes = read_file(dir.file("snarl.dat"));
    EXPECT_EQ(bytes.size(), 380u);
    EXPECT_EQ(bytes, default_file_bytes());
    EXPECT_EQ(encoded(high_scores), default_file_bytes());
    EXPECT_STREQ(high_scores.names[19], "---");
    EXPECT_EQ(high_scores.levels[19], 1);
    EXPECT_EQ(high_scores.dates[0], unknown_date);
}

TEST_F(DataFile, LittleEndianFieldsAtTheirOffsets) {
    HighScoreTable t = sample_table();
    t.scores[2] = 0x12345678;
    t.levels[5] = -2;
    std::string bytes = encoded(t);
    EXPECT_EQ(bytes.substr(80 + 8, 4), "\x78\x56\x34\x12");
    EXPECT_EQ(bytes.substr(160 + 10, 2), "\xfe\xff");
    EXPECT_EQ(bytes.substr(4 * 3, 4), std::string("\xe9\xff!\0", 4));
    EXPECT_EQ(bytes.substr(200 + 9 * 19, 9), std::string(t.dates[19], 9));
}

TEST_F(DataFile, SavedTableReadsBackByteForByte) {
    high_scores = sample_table();
    ASSERT_TRUE(save_high_scores());
    EXPECT_FALSE(std::filesystem::exists(dir.file("snarl.tmp")));
    std::string bytes = read_file(dir.file("snarl.dat"));
    EXPECT_EQ(bytes, encoded(sample_table()));

    high_scores = HighScoreTable{};
    load_high_scores();
    EXPECT_TRUE(same_table(high_scores, sample_table()));
    EXPECT_EQ(high_scores.scores[19], 70000u);
    EXPECT_EQ(high_scores.scores[0], 4000000000u);
    EXPECT_EQ(high_scores.levels[18], -2);
    EXPECT_EQ(read_file(dir.file("snarl.dat")), bytes); // loading does not rewrite it
}

TEST_F(DataFile, ShortFileFillsOnlyTheStartOfTheTable) {
    // 82 bytes: all names and the low half of the first score.
    std::string bytes = encoded(sample_table()).substr(0, 82);
    write_file(dir.file("snarl.dat"), bytes);
    load_high_scores();
    EXPECT_STREQ(high_scores.names[19], sample_table().names[19]);
    EXPECT_EQ(high_scores.scores[0], sample_table().scores[0] & 0xFFFF);
    EXPECT_EQ(high_scores.scores[1], 0u);
    EXPECT_EQ(high_scores.levels[0], 0);
    EXPECT_STREQ(high_scores.dates[0], "");
    EXPECT_EQ(read_file(dir.file("snarl.dat")), bytes); // a short file is not repaired

    // Against a table already loaded, the rest keeps what it held.
    high_scores = sample_table();
    write_file(dir.file("snarl.dat"), std::string("XYZ\0", 4));
    load_high_scores();
    EXPECT_STREQ(high_scores.names[0], "XYZ");
    EXPECT_STREQ(high_scores.names[1], sample_table().names[1]);
    EXPECT_EQ(high_scores.scores[0], sample_table().scores[0]);

    // An empty file changes nothing.
    write_file(dir.file("snarl.dat"), "");
    load_high_scores();
    EXPECT_STREQ(high_scores.names[0], "XYZ");
}

TEST_F(DataFile, BytesBeyondTheTableAreIgnored) {
    write_file(dir.file("snarl.dat"), encoded(sample_table()) + std::string(1000, 'Z'));
    load_high_scores();
    EXPECT_TRUE(same_table(high_scores, sample_table()));
}

TEST_F(DataFile, UnterminatedSlotsEndAtTheirSlots) {
    std::string bytes = encoded(sample_table());
    bytes.replace(0, 8, "ABCDEFGH");              // names 0 and 1 without zero bytes
    bytes.replace(200, 18, "123456789abcdefghi"); // dates 0 and 1 likewise
    bytes.replace(4 * 19, 4, "\xff\xff\xff\xff"); // the last name runs into the scores
    write_file(dir.file("snarl.dat"), bytes);
    load_high_scores();
    EXPECT_STREQ(high_scores.names[0], "ABC");
    EXPECT_STREQ(high_scores.names[1], "EFG");
    EXPECT_STREQ(high_scores.names[19], "\xff\xff\xff");
    EXPECT_STREQ(high_scores.dates[0], "12345678");
    EXPECT_STREQ(high_scores.dates[1], "abcdefgh");
    EXPECT_EQ(high_scores.scores[0], sample_table().scores[0]);
    EXPECT_STREQ(high_scores.dates[2], sample_table().dates[2]);
}

// The status and the standard error of a load that ends the program; -1 when it goes on.
struct Ended {
    int status = -1;
    std::string err;
};
Ended load_to_the_end() {
    Ended e;
    ::testing::internal::CaptureStderr();
    try {
        load_high_scores();
    } catch (const machine::ProgramExit& exit) {
        e.status = exit.status;
    }
    e.err = ::testing::internal::GetCapturedStderr();
    return e;
}

TEST_F(DataFile, DirectoryInItsPlaceIsNotMissing) {
    std::filesystem::create_directory(dir.file("snarl.dat"));
    Ended e = load_to_the_end();
    EXPECT_EQ(e.status, 1);
    EXPECT_EQ(e.err, "Error: Unable to open data file \"snarl.dat\": Is a directory.\n");
    EXPECT_TRUE(std::filesystem::is_directory(dir.file("snarl.dat")));
}

// The names in the current directory, in order.
std::vector<std::string> names_here() {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator("."))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}
const std::vector<std::string> only_the_table{"snarl.dat"};

// What a game killed in the middle of a save leaves is removed at the next start: files
// of the names the game gives its new files (hidden, with the game's mark), this
// player's, as large as a table at most, that no running game is writing. Anything else
// is left, a player's own "snarl.dat-backup.tmp" among them.
TEST_F(DataFile, LeftoversOfAKilledSaveAreRemovedAtStart) {
    write_file(dir.file("snarl.dat"), encoded(sample_table()));
    const std::vector<std::string> ours{".snarl.dat.snarlwyrm-k3j9az.tmp",
                                        ".snarl.dat.snarlwyrm-000000.tmp"};
    write_file(dir.file(ours[0]), encoded(sample_table()).substr(0, 100));
    write_file(dir.file(ours[1]), "");
    const std::vector<std::string> theirs{
        "snarl.dat-backup.tmp",            // a player's backup
        "snarl.dat-mytab1.tmp",            // the name the game gave its new files once
        ".snarl.dat.snarlwyrm-K3J9AZ.tmp", // not letters the game gives
        ".snarl.dat.snarlwyrm-k3j9a.tmp",  // nor as few
        ".snarl.dat.snarlwyrm-k3j9az",     // nor without the end
        "snarl.dat.snarlwyrm-k3j9az.tmp",  // nor shown
        ".snarl.dat.snarlwyrm-abcdef.tmp", // larger than a table
        ".snarl.dat.snarlwyrm-linked.tmp", // a link
        "snarl.tmp",
    };
    for (const std::string& name : theirs)
        write_file(dir.file(name), "the player's");
    write_file(dir.file(".snarl.dat.snarlwyrm-abcdef.tmp"), std::string(381, 'x'));
    std::filesystem::remove(dir.file(".snarl.dat.snarlwyrm-linked.tmp"));
    std::filesystem::create_symlink("snarl.tmp", dir.file(".snarl.dat.snarlwyrm-linked.tmp"));
    int writing = machine::dos_create_replacement("snarl.dat"); // a running game's save
    ASSERT_GE(writing, 0);
    load_high_scores();
    std::vector<std::string> left = names_here();
    for (const std::string& gone : ours)
        EXPECT_EQ(std::count(left.begin(), left.end(), gone), 0) << gone;
    for (const std::string& kept : theirs)
        EXPECT_EQ(std::count(left.begin(), left.end(), kept), 1) << kept;
    EXPECT_EQ(left.size(), theirs.size() + 2) << "the table and the running game's new file";
    machine::dos_close(writing);
    EXPECT_EQ(names_here().size(), theirs.size() + 1)
        << "the running game's own is gone once it lets go";
    EXPECT_TRUE(same_table(high_scores, sample_table()));
}

// In a replay, a link in the table's place (put there after the replay's checks) is
// refused, never followed: the table it leads to is neither read nor replaced.
TEST_F(DataFile, InAReplayALinkInTheTablesPlaceIsNeverFollowed) {
    const std::string elsewhere = testsupport::scratch_directory();
    write_file(elsewhere + "/theirs.dat", default_file_bytes());
    std::filesystem::create_symlink(elsewhere + "/theirs.dat", dir.file("snarl.dat"));
    machine::core::dos_refuse_links();
    const std::string refused =
        "Error: Unable to open data file \"snarl.dat\": Too many levels of symbolic links.\n";
    Ended e = load_to_the_end();
    EXPECT_EQ(e.status, 1);
    EXPECT_EQ(e.err, refused);
    high_scores = sample_table();
    EXPECT_FALSE(save_high_scores());
    ::testing::internal::CaptureStderr();
    EXPECT_EQ(save_high_score_entry(0), table_unreadable);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), refused);
    EXPECT_EQ(read_file(elsewhere + "/theirs.dat"), default_file_bytes());
    EXPECT_TRUE(std::filesystem::is_symlink(dir.file("snarl.dat")));
    EXPECT_EQ(names_here(), only_the_table);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(elsewhere),
                            std::filesystem::directory_iterator{}),
              1);
}

// A read that fails is not the end of a short file: the program ends before anything
// is decoded or written, and the file stays as it was.
int reads_seen = 0;
long eio_at_100(int h, void* b, size_t n) {
    static size_t at;
    if (++reads_seen == 1) at = 0;
    if (at >= 100) {
        errno = EIO;
        return -1;
    }
    long got = machine::dos_read(h, b, std::min(n, 100 - at));
    at += size_t(std::max(got, 0L));
    return got;
}
TEST_F(DataFile, ReadErrorEndsTheProgramAndKeepsTheFile) {
    const std::string bytes = encoded(sample_table());
    for (int fails_at : {0, 100}) {
        SCOPED_TRACE(fails_at);
        write_file(dir.file("snarl.dat"), bytes);
        reads_seen = 0;
        data_file_calls.read = fails_at == 0 ? [](int, void*, size_t) -> long {
            errno = EIO;
            return -1;
        }
        : eio_at_100;
        high_scores = HighScoreTable{};
        Ended e = load_to_the_end();
        EXPECT_EQ(e.status, 1);
        EXPECT_EQ(e.err.rfind("Error: Unable to read data file \"snarl.dat\": ", 0), 0u) << e.err;
        EXPECT_EQ(read_file(dir.file("snarl.dat")), bytes);
        EXPECT_EQ(names_here(), only_the_table);
    }
}

// Calls that fail where a case says, the machine's elsewhere. The first write of a save
// goes to its new file, the second (if any) to the old file in place.
int writes_seen = 0;
long write_short(int h, const void* b, size_t n) {
    return machine::dos_write(h, b, n / 3);
}
long write_nothing(int, const void*, size_t) {
    return -1;
}
long first_write_short(int h, const void* b, size_t n) {
    return ++writes_seen == 1 ? write_short(h, b, n) : machine::dos_write(h, b, n);
}
long first_write_fails(int h, const void* b, size_t n) {
    return ++writes_seen == 1 ? -1 : machine::dos_write(h, b, n);
}
long first_100_bytes(int h, const void* b, size_t) {
    return machine::dos_write(h, b, 100);
}
int no_new_file(const char*) {
    return -1;
}
bool cannot_take_the_place(int h) {
    machine::dos_close(h);
    return false;
}

DataFileCalls with(int (*create_replacement)(const char*), long (*write)(int, const void*, size_t),
                   bool (*replace_with)(int) = machine::dos_replace_with) {
    DataFileCalls calls = machine_file_calls;
    calls.create_replacement = create_replacement;
    calls.write = write;
    calls.replace_with = replace_with;
    return calls;
}

// A new file that cannot be made, or that the disk has no room for: the save writes the
// old file over in place, as DOS did, and the table is on the disk all the same. Any other
// failure of the new file is an error of the disk: writing over the table then would give
// up the one step that keeps it whole, so the save fails, saying why, and the old table
// stays as it was.
TEST_F(DataFile, OnlyANewFileThatCannotBeMadeOrFindsNoRoomIsWrittenInPlace) {
    const struct {
        const char* step;
        DataFileCalls calls;
        int fails_with; // the first write's error, 0 for none
        bool in_place;
    } cases[] = {
        {"no new file", with(no_new_file, machine::dos_write), 0, true},
        {"no room on the disk for it", machine_file_calls, ENOSPC, true},
        {"the player's share of the disk used up", machine_file_calls, EDQUOT, true},
        {"an I/O error on it", machine_file_calls, EIO, false},
        {"its write short", with(machine::dos_create_replacement, first_write_short), 0, false},
        {"its write failed", with(machine::dos_create_replacement, first_write_fails), 0, false},
        {"not put in place",
         with(machine::dos_create_replacement, machine::dos_write, cannot_take_the_place), 0,
         false},
    };
    const auto owner_only =
        std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        machine::testing::reset_machine();
        const std::string old_bytes = default_file_bytes() + "tail";
        write_file(dir.file("snarl.dat"), old_bytes);
        std::filesystem::permissions(dir.file("snarl.dat"), owner_only);
        high_scores = sample_table();
        writes_seen = 0;
        data_file_calls = c.calls;
        if (c.fails_with) machine::testing::fail_writes_with(1, c.fails_with);
        EXPECT_EQ(save_high_scores(), c.in_place);
        EXPECT_EQ(read_file(dir.file("snarl.dat")),
                  c.in_place ? encoded(sample_table()) : old_bytes);
        EXPECT_EQ(names_here(), only_the_table) << "the new file is gone";
        EXPECT_TRUE(same_table(high_scores, sample_table()));
        EXPECT_EQ(std::filesystem::status(dir.file("snarl.dat")).permissions(), owner_only);
        if (c.fails_with) {
            EXPECT_STREQ(machine::dos_error_text(), std::strerror(c.fails_with));
        }
    }
}

// Where writing in place fails as well, the file keeps at least what DOS's save (cut
// first, written after) would have left, and the save says it failed.
TEST_F(DataFile, SaveInPlaceThatFailsLeavesNoLessThanDos) {
    const std::string old_bytes = default_file_bytes();
    const std::string new_bytes = encoded(sample_table());
    DataFileCalls cannot_open = with(no_new_file, machine::dos_write);
    cannot_open.open = [](const char*, machine::OpenMode) { return -1; };
    DataFileCalls cannot_cut = with(no_new_file, machine::dos_write);
    cannot_cut.truncate = [](int) { return false; };
    DataFileCalls cannot_close = with(no_new_file, machine::dos_write);
    cannot_close.close = [](int h) {
        machine::dos_close(h);
        return false;
    };
    const struct {
        const char* step;
        DataFileCalls calls;
        std::string left;
    } cases[] = {
        {"the open", cannot_open, old_bytes},
        {"the write, at once", with(no_new_file, write_nothing), old_bytes},
        {"the write, after 100 bytes", with(no_new_file, first_100_bytes),
         new_bytes.substr(0, 100) + old_bytes.substr(100)},
        {"the cut", cannot_cut, new_bytes},
        {"the close", cannot_close, new_bytes},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        write_file(dir.file("snarl.dat"), old_bytes);
        high_scores = sample_table();
        data_file_calls = c.calls;
        EXPECT_FALSE(save_high_scores());
        EXPECT_EQ(read_file(dir.file("snarl.dat")), c.left);
        EXPECT_TRUE(same_table(high_scores, sample_table()));
        EXPECT_EQ(names_here(), only_the_table);
    }
}

// The first file, where it cannot be written whole either way: no file rather than an
// empty one, and the game goes on with the defaults, as DOS's did.
TEST_F(DataFile, FirstFileThatCannotBeWrittenIsNotLeftEmpty) {
    for (auto write : {write_nothing, write_short}) {
        data_file_calls = with(machine::dos_create_replacement, write);
        EXPECT_NO_THROW(load_high_scores());
        EXPECT_TRUE(names_here().empty());
        EXPECT_STREQ(high_scores.names[19], "---");
        EXPECT_EQ(high_scores.levels[19], 1);
    }
}

// Names the save does not own are never written through or taken: a file of the
// player's called "snarl.tmp", a link of that name to a file elsewhere, a folder.
TEST_F(DataFile, SaveLeavesOtherFilesAlone) {
    const std::string elsewhere = testsupport::scratch_directory() + "/theirs.txt";
    const struct {
        const char* what;
        void (*make)(const std::string& outside);
    } cases[] = {
        {"a file", [](const std::string&) { write_file("snarl.tmp", "the player's"); }},
        {"a link to a file elsewhere",
         [](const std::string& outside) {
             write_file(outside, "the player's");
             std::filesystem::create_symlink(outside, "snarl.tmp");
         }},
        {"a folder", [](const std::string&) { std::filesystem::create_directory("snarl.tmp"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        write_file(dir.file("snarl.dat"), default_file_bytes());
        c.make(elsewhere);
        auto before = std::filesystem::symlink_status("snarl.tmp").type();
        high_scores = sample_table();
        EXPECT_TRUE(save_high_scores());
        EXPECT_EQ(read_file(dir.file("snarl.dat")), encoded(sample_table()));
        EXPECT_FALSE(std::filesystem::is_symlink(dir.file("snarl.dat")));
        EXPECT_EQ(std::filesystem::symlink_status("snarl.tmp").type(), before);
        if (before != std::filesystem::file_type::directory) {
            EXPECT_EQ(read_file(dir.file("snarl.tmp")), "the player's");
        }
        EXPECT_EQ(names_here(), (std::vector<std::string>{"snarl.dat", "snarl.tmp"}));
        std::filesystem::remove_all("snarl.tmp");
        std::filesystem::remove(elsewhere);
    }
}

// A save changes the table and nothing else about the file: its permissions, its owner,
// a link that stands for it, a second name it has.
TEST_F(DataFile, SaveKeepsTheFileAsItWas) {
    namespace fs = std::filesystem;
    const std::string elsewhere = testsupport::scratch_directory();
    using fs::perms;
    const struct {
        const char* what;
        void (*make)(const std::string& elsewhere);
        void (*check)(const std::string& elsewhere);
        bool needs_root = false;
    } cases[] = {
        {"0600",
         [](const std::string&) {
             write_file("snarl.dat", default_file_bytes());
             fs::permissions("snarl.dat", perms::owner_read | perms::owner_write);
         },
         [](const std::string&) {
             EXPECT_EQ(fs::status("snarl.dat").permissions(),
                       perms::owner_read | perms::owner_write);
         }},
        {"0664, more than a new file would have",
         [](const std::string&) {
             write_file("snarl.dat", default_file_bytes());
             fs::permissions("snarl.dat", perms::owner_read | perms::owner_write |
                                              perms::group_read | perms::group_write |
                                              perms::others_read);
         },
         [](const std::string&) {
             EXPECT_EQ(fs::status("snarl.dat").permissions(),
                       perms::owner_read | perms::owner_write | perms::group_read |
                           perms::group_write | perms::others_read);
         }},
        {"a link to a table elsewhere, through a second link",
         [](const std::string& e) {
             write_file(e + "/table.dat", default_file_bytes());
             fs::create_symlink(e + "/table.lnk", "snarl.dat");
             fs::create_symlink("table.dat", e + "/table.lnk"); // relative to its folder
         },
         [](const std::string& e) {
             EXPECT_TRUE(fs::is_symlink("snarl.dat"));
             EXPECT_TRUE(fs::is_symlink(e + "/table.lnk"));
             EXPECT_EQ(read_file(e + "/table.dat"), encoded(sample_table()));
             std::vector<std::string> there;
             for (const auto& entry : fs::directory_iterator(e))
                 there.push_back(entry.path().filename().string());
             std::sort(there.begin(), there.end());
             EXPECT_EQ(there, (std::vector<std::string>{"table.dat", "table.lnk"}));
         }},
        {"a second name",
         [](const std::string& e) {
             write_file("snarl.dat", default_file_bytes());
             fs::create_hard_link("snarl.dat", e + "/also.dat");
         },
         [](const std::string& e) {
             EXPECT_EQ(read_file(e + "/also.dat"), encoded(sample_table()));
             EXPECT_EQ(fs::hard_link_count("snarl.dat"), 2u);
         }},
        {"another user's, saved by root",
         [](const std::string&) {
             write_file("snarl.dat", default_file_bytes());
             fs::permissions("snarl.dat",
                             perms::owner_read | perms::owner_write | perms::group_read);
             testsupport::chown("snarl.dat", 65534);
         },
         [](const std::string&) {
             EXPECT_EQ(testsupport::owner_and_mode("snarl.dat"), "65534 640");
         },
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needs_root && !testsupport::run_by_root()) continue; // only root gives files away
        for (const auto& entry : fs::directory_iterator(elsewhere))
            fs::remove(entry.path());
        fs::remove("snarl.dat");
        c.make(elsewhere);
        high_scores = sample_table();
        EXPECT_TRUE(save_high_scores());
        EXPECT_EQ(read_file(dir.file("snarl.dat")), encoded(sample_table()));
        EXPECT_EQ(names_here(), only_the_table);
        c.check(elsewhere);
    }
}

TEST_F(DataFile, ProcessKilledDuringTheWriteLeavesTheOldTable) {
    write_file(dir.file("snarl.dat"), encoded(sample_table()));
    for (size_t written : {size_t(0), size_t(1), size_t(100), size_t(379), size_t(380)}) {
        SCOPED_TRACE(written);
        static size_t cut;
        cut = written;
        data_file_calls = machine_file_calls;
        data_file_calls.write = [](int h, const void* b, size_t) -> long {
            machine::dos_write(h, b, cut);
            machine::dos_close(h);
            throw std::runtime_error("killed");
        };
        high_scores = HighScoreTable{};
        EXPECT_THROW(save_high_scores(), std::runtime_error);
        data_file_calls = machine_file_calls;

        // The next start reads the old table, whole.
        high_scores = HighScoreTable{};
        load_high_scores();
        EXPECT_TRUE(same_table(high_scores, sample_table()));
    }
}

} // namespace
