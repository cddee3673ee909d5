// The game in the places players put it: files missing, cut short, replaced by folders
// or out of reach; the window closed on every screen; the process killed while the
// table is saved; no display and no sound device.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "game/game_run.h"
#include "game/game_state.h"
#include "game/insect_wave.h"
#include "game/playfield.h"
#include "machine/dos.h"
#include "machine/testing.h"
#include "machine/timer.h"
#include "machine/video.h"
#include "platform/mouse.h"
#include "platform/sound.h"
#include "platform/timer.h"
#include "platform/video.h"
#include "records/data_file.h"
#include "records/data_file_calls.h"
#include "tests/records/records_support.h"
#include "tests/support/headless_run.h"

namespace {

namespace fs = std::filesystem;

const char closing_notice[] = "S n a r l w y r m";
const char create_failed[] = "Error: Unable to create data file \"snarl.dat\".";

// The menu's zones along the bottom band of the title picture.
const std::string click_options = "move 40 190\n+50 press left\n+50 release left\n";
const std::string click_play = "move 120 190\n+50 press left\n+50 release left\n";
const std::string click_scores = "move 200 190\n+50 press left\n+50 release left\n";

// Play at the default settings, fire at the mushrooms for a while, end with Esc, press a
// key; the table then asks for a name.
const std::string game_to_name_entry = "@1000 " + click_play +
                                       "+2000 press left\n+3000 release left\n+500 key esc\n"
                                       "+2000 key x\n";
const std::string name_and_leave = "+1000 type NEW\n+100 key enter\n+100 key enter\n+500 key esc\n";

struct Session {
    int status = -1;
    std::string out, err;
    std::string dir;
    std::string read(const std::string& name) const {
        return testsupport::read_file(dir + "/" + name);
    }
};

std::string quoted(const std::string& s) {
    return "'" + s + "'";
}

// Runs the headless game (with a script) or the SDL game (with an environment and a
// command to start it under) in a directory the test has prepared; the picture is put
// there first unless the test has put something in its place.
Session run_in(const std::string& dir, const std::string& script, const char* sdl_under = nullptr) {
    if (!fs::exists(fs::symlink_status(dir + "/SNARL14.PIC")))
        fs::copy_file(PICTURE_FILE, dir + "/SNARL14.PIC");
    std::string command = "cd " + quoted(dir) + " && ";
    if (sdl_under == nullptr) {
        testsupport::write_file(dir + "/script.txt", script);
        command += quoted(HEADLESS_EXE) + " --script script.txt --max-seconds 120 -- -notest";
    } else {
#ifdef SDL_EXE
        // Sound and display drivers that SDL tries and unloads keep blocks the leak
        // checker of a sanitizer build can no longer name; they are not the game's.
        // The settings of this run alone, never the player's.
        command += "XDG_CONFIG_HOME=" + quoted(dir + "/config") + " ";
        command += "ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0 " +
                   std::string(sdl_under) + " " + quoted(SDL_EXE) + " -notest";
#endif
    }
    command += " >stdout.txt 2>stderr.txt </dev/null";
    Session s;
    s.dir = dir;
    int raw = std::system(command.c_str());
    s.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    s.out = s.read("stdout.txt");
    s.err = s.read("stderr.txt");
    return s;
}

// A scratch directory for one run, removed (whatever its permissions) at the end.
class Directory {
  public:
    Directory() : path_(testsupport::scratch_directory()) {}
    ~Directory() {
        std::error_code ignored;
        fs::permissions(path_, fs::perms::owner_all, ignored);
        for (const auto& entry : fs::directory_iterator(path_, ignored))
            fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::replace, ignored);
        fs::remove_all(path_, ignored);
    }
    Directory(const Directory&) = delete;
    Directory& operator=(const Directory&) = delete;
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

// Root may read and write whatever it likes, and the tests run as root on the build
// machines; a run "as a player" then drops to the unprivileged user nobody in the child
// that runs the game, and the files the test makes for the player are given to nobody.
// Run by anyone else, the test's own user is the player.
constexpr int player_id = 65534;
using testsupport::owner_and_mode;
using testsupport::run_by_root;
std::string as_player() {
    return run_by_root() ? "setpriv --reuid=65534 --regid=65534 --clear-groups " : "";
}
void give_to_player(const std::string& path) {
    if (!run_by_root()) return;
    testsupport::chown(path, player_id);
    if (fs::is_directory(path))
        for (const auto& entry : fs::recursive_directory_iterator(path))
            testsupport::chown(entry.path().string(), player_id);
}
void make_fifo(const std::string& path) {
    ASSERT_EQ(std::system(("mkfifo " + quoted(path)).c_str()), 0);
}
// Runs the headless game in `dir`, started by the command `under` (a time limit, the
// player's user), with its script and its output kept in a folder of their own outside
// `dir`, one anyone may write. "$OUT" in the script stands for that folder.
Session run_outside(const std::string& dir, std::string script, const std::string& under) {
    if (!fs::exists(fs::symlink_status(dir + "/SNARL14.PIC"))) {
        fs::copy_file(PICTURE_FILE, dir + "/SNARL14.PIC");
        give_to_player(dir + "/SNARL14.PIC");
    }
    Session s;
    s.dir = testsupport::scratch_directory();
    fs::permissions(s.dir, fs::perms::all);
    for (size_t at; (at = script.find("$OUT")) != std::string::npos;)
        script.replace(at, 4, s.dir);
    testsupport::write_file(s.dir + "/script.txt", script);
    std::string command = "cd " + quoted(dir) + " && " + under + quoted(HEADLESS_EXE) +
                          " --script " + quoted(s.dir + "/script.txt") +
                          " --max-seconds 120 -- -notest >" + quoted(s.dir + "/stdout.txt") +
                          " 2>" + quoted(s.dir + "/stderr.txt") + " </dev/null";
    int raw = std::system(command.c_str());
    s.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    s.out = s.read("stdout.txt");
    s.err = s.read("stderr.txt");
    return s;
}

// The names in a folder, in order.
std::vector<std::string> names_in(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}
const std::vector<std::string> picture_and_table{"SNARL14.PIC", "snarl.dat"};

// A table whose first entry is "OLD" with 5000 points; the others are the defaults.
std::string old_table() {
    HighScoreTable t{};
    for (int i = 0; i < high_score_entries; ++i) {
        std::memcpy(t.names[i], i == 0 ? "OLD" : "---", 4);
        t.scores[i] = i == 0 ? 5000 : 0;
        t.levels[i] = 1;
        std::memcpy(t.dates[i], "?\?/?\?/?\?", 9);
    }
    std::string bytes(high_score_file_bytes, '\0');
    encode_high_scores(t, reinterpret_cast<uint8_t*>(bytes.data()));
    return bytes;
}

HighScoreTable decoded(const std::string& bytes) {
    HighScoreTable t{};
    decode_high_scores(reinterpret_cast<const uint8_t*>(bytes.data()), int(bytes.size()), t);
    return t;
}

bool holds_name(const std::string& table, const char* name) {
    HighScoreTable t = decoded(table);
    for (const auto& n : t.names)
        if (std::strcmp(n, name) == 0) return true;
    return false;
}

std::string text_row(const std::string& dump, int row) {
    size_t start = 0;
    for (int i = 1; i < row && start != std::string::npos; ++i) {
        start = dump.find('\n', start);
        if (start != std::string::npos) ++start;
    }
    if (start == std::string::npos) return "";
    return dump.substr(start, dump.find('\n', start) - start);
}

TEST(BadFiles, DataFileThatCannotBeCreatedEndsWithTheMessage) {
    // A link into a folder that is not there leaves nothing to read and nothing to
    // create, as does a folder that cannot be written. The player may write the folder
    // in the first.
    struct Case {
        const char* what;
        void (*make)(const std::string& dir);
    };
    const Case cases[] = {
        {"a link to nowhere",
         [](const std::string& d) { fs::create_symlink(d + "/gone/snarl.dat", d + "/snarl.dat"); }},
        {"a folder that cannot be written",
         [](const std::string& d) {
             fs::permissions(d, fs::perms::owner_read | fs::perms::owner_exec);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Directory d;
        fs::copy_file(PICTURE_FILE, d.file("SNARL14.PIC"));
        c.make(d.path());
        give_to_player(d.path()); // what is in the file's place too
        auto kind = fs::symlink_status(d.file("snarl.dat")).type();
        Session s = run_outside(d.path(), "", "timeout 20 " + as_player());
        EXPECT_EQ(s.status, 1);
        EXPECT_EQ(s.err, create_failed);
        EXPECT_EQ(fs::symlink_status(d.file("snarl.dat")).type(), kind) << "left as it was";
        EXPECT_EQ(names_in(d.path()).size(), kind == fs::file_type::not_found ? 1u : 2u);
    }
}

// A table that is there but cannot be opened or read is never taken for a missing one:
// the game ends before its title with one line that says which file, what failed and
// why, and status 1, and the file is exactly as it was. Run as an unprivileged player,
// for whom the permissions count.
TEST(BadFiles, TableThatIsThereButCannotBeReadIsKept) {
    const std::string cannot_open = "Error: Unable to open data file \"snarl.dat\": ";
    const std::string cannot_read = "Error: Unable to read data file \"snarl.dat\": ";
    const std::string shim = std::string("env LD_PRELOAD=") + quoted(READ_FAILURE_SHIM) +
                             " ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}"
                             "verify_asan_link_order=0 SNARLWYRM_READ_FAILS_AT=";
    struct Case {
        const char* what;
        void (*make)(const std::string& dir);
        std::string under; // before the player's command
        std::string message;
        bool needs_root = false;
    };
    const Case cases[] = {
        {"mode 0200, the player's own",
         [](const std::string& d) { fs::permissions(d + "/snarl.dat", fs::perms::owner_write); },
         "", cannot_open + "Permission denied.\n"},
        {"mode 0200 in a folder the player may not write (the save would write in place)",
         [](const std::string& d) {
             fs::permissions(d + "/snarl.dat", fs::perms::owner_write);
             fs::permissions(d, fs::perms::owner_read | fs::perms::owner_exec);
         },
         "", cannot_open + "Permission denied.\n"},
        {"another user's 0622 file in a shared sticky folder",
         [](const std::string& d) {
             testsupport::chown(d + "/snarl.dat", player_id - 1);
             fs::permissions(d + "/snarl.dat", fs::perms::owner_read | fs::perms::owner_write |
                                                   fs::perms::group_write |
                                                   fs::perms::others_write);
             testsupport::chown(d, 0);
             fs::permissions(d, fs::perms::all | fs::perms::sticky_bit);
         },
         "", cannot_open + "Permission denied.\n", true},
        {"an I/O error at byte 0", [](const std::string&) {}, shim + "0 ",
         cannot_read + "Input/output error.\n"},
        {"an I/O error at byte 100", [](const std::string&) {}, shim + "100 ",
         cannot_read + "Input/output error.\n"},
        {"a folder named snarl.dat",
         [](const std::string& d) {
             fs::remove(d + "/snarl.dat");
             fs::create_directory(d + "/snarl.dat");
         },
         "", cannot_open + "Is a directory.\n"},
        {"a pipe named snarl.dat",
         [](const std::string& d) {
             fs::remove(d + "/snarl.dat");
             make_fifo(d + "/snarl.dat");
         },
         "", cannot_open + "Not a regular file.\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needs_root && !run_by_root()) {
            std::printf("(%s: only root can give a file to another user)\n", c.what);
            continue;
        }
        Directory d;
        testsupport::write_file(d.file("snarl.dat"), old_table());
        fs::copy_file(PICTURE_FILE, d.file("SNARL14.PIC"));
        give_to_player(d.path());
        c.make(d.path());
        auto kind = fs::symlink_status(d.file("snarl.dat")).type();
        std::string owned = owner_and_mode(d.file("snarl.dat"));
        auto names = names_in(d.path());
        Session s = run_outside(d.path(), "@1000 key esc\n", "timeout 20 " + c.under + as_player());
        EXPECT_EQ(s.status, 1);
        EXPECT_EQ(s.err, c.message);
        EXPECT_EQ(s.out.find(closing_notice), std::string::npos) << "it ends before the title";
        EXPECT_EQ(fs::symlink_status(d.file("snarl.dat")).type(), kind);
        EXPECT_EQ(owner_and_mode(d.file("snarl.dat")), owned);
        if (kind == fs::file_type::regular) {
            fs::permissions(d.file("snarl.dat"), fs::perms::owner_read, fs::perm_options::add);
            EXPECT_EQ(testsupport::read_file(d.file("snarl.dat")), old_table())
                << "the table is exactly as it was";
        }
        EXPECT_EQ(names_in(d.path()), names) << "nothing is made beside it";
    }
}

TEST(BadFiles, SaveThatMayNotWriteKeepsTheOldTableAndTheGameGoesOn) {
    // A read-only table is not replaced, as DOS refuses to, not even by root; nor is one
    // the player may not write, in a folder the player may.
    struct Case {
        const char* what;
        void (*make)(const std::string& dir);
        bool as_player;
        bool needs_root = false; // to give a file to another user
    };
    const Case cases[] = {
        {"snarl.dat is read-only",
         [](const std::string& d) {
             fs::permissions(d + "/snarl.dat", fs::perms::owner_read | fs::perms::group_read);
         },
         true},
        {"snarl.dat is read-only, the game run by root",
         [](const std::string& d) {
             fs::permissions(d + "/snarl.dat", fs::perms::owner_read | fs::perms::group_read);
         },
         false},
        {"snarl.dat is the player's, but only others may write it (0466)",
         [](const std::string& d) {
             fs::permissions(d + "/snarl.dat", fs::perms::owner_read | fs::perms::group_read |
                                                   fs::perms::group_write | fs::perms::others_read |
                                                   fs::perms::others_write);
         },
         true},
        {"snarl.dat is root's, 0644",
         [](const std::string& d) {
             testsupport::chown(d + "/snarl.dat", 0);
             fs::permissions(d + "/snarl.dat", fs::perms::owner_read | fs::perms::owner_write |
                                                   fs::perms::group_read | fs::perms::others_read);
         },
         true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needs_root && !run_by_root()) {
            std::printf("(%s: only root can give a file to another user)\n", c.what);
            continue;
        }
        Directory d;
        testsupport::write_file(d.file("snarl.dat"), old_table());
        give_to_player(d.path());
        c.make(d.path());
        std::string owned = owner_and_mode(d.file("snarl.dat"));
        Session s = run_outside(d.path(),
                                game_to_name_entry + name_and_leave + "+1000 " + click_scores +
                                    "+500 text $OUT/table.txt\n+500 key esc\n+500 quit\n",
                                c.as_player ? as_player() : "");
        EXPECT_EQ(s.status, 0) << s.err;
        EXPECT_NE(s.out.find(closing_notice), std::string::npos);
        EXPECT_EQ(testsupport::read_file(d.file("snarl.dat")), old_table())
            << "the old table stays whole";
        EXPECT_EQ(owner_and_mode(d.file("snarl.dat")), owned);
        EXPECT_NE(s.read("table.txt").find("NEW"), std::string::npos)
            << "the entry stays in the table shown";
        EXPECT_EQ(names_in(d.path()), picture_and_table) << "nothing is left beside it";
    }
}

TEST(BadFiles, SaveWithoutRoomForANewFileWritesTheOldOneInPlace) {
    // Where the save cannot make its new file beside the old one, or could not give it
    // the old one's owner, it writes the old file in place, as DOS did: the entry is on
    // the disk whenever DOS's save would have put it there.
    struct Case {
        const char* what;
        void (*make)(const std::string& dir);
        std::string under;
        bool needs_root = false;
    };
    const Case cases[] = {
        {"a folder the player may not write",
         [](const std::string& d) {
             fs::permissions(d, fs::perms::owner_read | fs::perms::owner_exec);
         },
         as_player()},
        {"a file of root's that anyone may write",
         [](const std::string& d) {
             testsupport::chown(d + "/snarl.dat", 0);
             fs::permissions(d + "/snarl.dat", fs::perms::owner_read | fs::perms::owner_write |
                                                   fs::perms::group_read | fs::perms::group_write |
                                                   fs::perms::others_read |
                                                   fs::perms::others_write);
         },
         as_player(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.needs_root && !run_by_root()) {
            std::printf("(%s: only root can give a file to another user)\n", c.what);
            continue;
        }
        Directory d;
        testsupport::write_file(d.file("snarl.dat"), old_table());
        give_to_player(d.path());
        c.make(d.path());
        std::string owned = owner_and_mode(d.file("snarl.dat"));
        Session s =
            run_outside(d.path(), game_to_name_entry + name_and_leave + "+500 quit\n", c.under);
        EXPECT_EQ(s.status, 0) << s.err;
        EXPECT_NE(s.out.find(closing_notice), std::string::npos);
        std::string saved = testsupport::read_file(d.file("snarl.dat"));
        EXPECT_EQ(saved.size(), size_t(high_score_file_bytes));
        EXPECT_TRUE(holds_name(saved, "NEW")) << "the entry is on the disk";
        EXPECT_EQ(owner_and_mode(d.file("snarl.dat")), owned);
        EXPECT_EQ(names_in(d.path()), picture_and_table) << "nothing is left beside it";
    }
}

TEST(BadFiles, OnAFullFileSystemTheSaveWritesInPlaceAndTheFirstFileIsNotLeftEmpty) {
    // A small file system of the game's own, filled up: a new file can be made there but
    // not written; the bytes a file has can be written over. With a table there, the save
    // writes it in place. Without one, DOS's game would leave an empty file, which shows
    // twenty empty rows at the next start; this one leaves none, plays on, and its save
    // after the entry says that it could not be made.
    for (bool table_there : {true, false}) {
        SCOPED_TRACE(table_there ? "a table there" : "no table yet");
        Directory d;
        const std::string out = testsupport::scratch_directory();
        if (table_there) testsupport::write_file(out + "/old.dat", old_table());
        testsupport::write_file(out + "/script.txt",
                                game_to_name_entry + name_and_leave + "+500 quit\n");
        testsupport::write_file(
            out + "/run.sh", "mount -t tmpfs -o size=64k snarlwyrm-full . || exit 97\n"
                             "cd \"$PWD\" || exit 97\n"
                             "ln -s " +
                                 quoted(PICTURE_FILE) +
                                 " SNARL14.PIC\n"
                                 "[ -e \"$OUT/old.dat\" ] && cp \"$OUT/old.dat\" snarl.dat\n"
                                 "head -c 1000000 /dev/zero >filler 2>/dev/null\n"
                                 "df --output=avail -B1 . | tail -1 | tr -d ' ' >\"$OUT/room\"\n" +
                                 quoted(HEADLESS_EXE) +
                                 " --script \"$OUT/script.txt\" --max-seconds 120 -- -notest" +
                                 " >\"$OUT/stdout.txt\" 2>\"$OUT/stderr.txt\" </dev/null\n"
                                 "echo $? >\"$OUT/status\"\n"
                                 "rm filler SNARL14.PIC\n"
                                 "ls -A >\"$OUT/names\"\n"
                                 "[ -e snarl.dat ] && cp snarl.dat \"$OUT/snarl.dat\"\n"
                                 "exit 0\n");
        // A mount of its own, in namespaces of its own: no privileges needed where the
        // system allows them.
        int raw = std::system(("cd " + quoted(d.path()) + " && OUT=" + quoted(out) +
                               " unshare -rm sh " + quoted(out + "/run.sh") + " 2>/dev/null")
                                  .c_str());
        if (!WIFEXITED(raw) || WEXITSTATUS(raw) != 0) {
            std::printf("(no small file system can be had here; the injected failures of "
                        "the DataFile tests stand in for it)\n");
            return;
        }
        ASSERT_EQ(testsupport::read_file(out + "/room"), "0\n") << "the file system is full";
        EXPECT_EQ(testsupport::read_file(out + "/status"), "0\n")
            << testsupport::read_file(out + "/stderr.txt");
        EXPECT_EQ(testsupport::read_file(out + "/stderr.txt"),
                  table_there ? ""
                              : "Error: Unable to save data file \"snarl.dat\": No space left on "
                                "device.\n");
        EXPECT_NE(testsupport::read_file(out + "/stdout.txt").find(closing_notice),
                  std::string::npos);
        if (table_there) {
            EXPECT_EQ(testsupport::read_file(out + "/names"), "snarl.dat\n")
                << "nothing is left beside it";
            std::string saved = testsupport::read_file(out + "/snarl.dat");
            EXPECT_EQ(saved.size(), size_t(high_score_file_bytes));
            EXPECT_TRUE(holds_name(saved, "NEW")) << "the entry is on the disk";
        } else {
            EXPECT_EQ(testsupport::read_file(out + "/names"), "") << "no empty snarl.dat";
        }
    }
}

TEST(BadFiles, TruncatedDataFileShowsWhatItHas) {
    // 100 bytes: all the names and the first five scores; the rest of the table is zero.
    Directory d;
    std::string cut = old_table().substr(0, 100);
    testsupport::write_file(d.file("snarl.dat"), cut);
    Session s = run_in(d.path(),
                       "@1000 " + click_scores + "+500 text table.txt\n+500 key esc\n+500 quit\n");
    EXPECT_EQ(s.status, 0) << s.err;
    std::string table = s.read("table.txt");
    EXPECT_EQ(text_row(table, 4).substr(0, 39), " 1. OLD           5000    0            ") << table;
    EXPECT_EQ(text_row(table, 23).substr(0, 39), "20. ---              0    0            ")
        << table;
    EXPECT_EQ(s.read("snarl.dat"), cut) << "nothing is written without a name entry";
}

// Every save that does not reach the disk says so, on the terminal in the system's words
// and under the table, and the game goes on; the old table stays whole. (It said nothing,
// with status 0, the entry only in the table shown.)
TEST(BadFiles, EverySaveThatFailsSaysSo) {
    const std::string failing_disk = std::string("env LD_PRELOAD=") + quoted(READ_FAILURE_SHIM) +
                                     " ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}"
                                     "verify_asan_link_order=0 SNARLWYRM_WRITES_FAIL=1 ";
    const struct {
        const char* what;
        bool table_there;
        void (*make)(const std::string& dir);
        std::string under;
        std::string says;
    } cases[] = {
        {"snarl.dat is read-only", true,
         [](const std::string& d) { fs::permissions(d + "/snarl.dat", fs::perms::owner_read); }, "",
         "Read-only file"},
        {"every write fails", true, [](const std::string&) {}, failing_disk, "Input/output error"},
        {"every write fails, and no table yet", false, [](const std::string&) {}, failing_disk,
         "Input/output error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Directory d;
        if (c.table_there) testsupport::write_file(d.file("snarl.dat"), old_table());
        c.make(d.path());
        Session s =
            run_outside(d.path(),
                        game_to_name_entry + "+1000 type NEW\n+100 key enter\n+100 key enter\n"
                                             "+500 text $OUT/saved.txt\n+500 key esc\n+500 quit\n",
                        c.under);
        EXPECT_EQ(s.status, 0) << s.err;
        EXPECT_EQ(s.err, "Error: Unable to save data file \"snarl.dat\": " + c.says + ".\n");
        EXPECT_EQ(text_row(s.read("saved.txt"), 24).substr(4, 29), "The table could not be saved.")
            << s.read("saved.txt");
        EXPECT_NE(s.read("saved.txt").find(" NEW "), std::string::npos)
            << "the entry stays in the table shown";
        EXPECT_NE(s.out.find(closing_notice), std::string::npos);
        if (c.table_there) {
            EXPECT_EQ(testsupport::read_file(d.file("snarl.dat")), old_table());
        }
        EXPECT_EQ(names_in(d.path()),
                  c.table_there ? picture_and_table : std::vector<std::string>{"SNARL14.PIC"})
            << "nothing is left beside it";
    }
}

// On a file system that takes no locks, the save says once, at the save, that games
// saving at the same moment may lose entries; the entries are saved.
TEST(BadFiles, AFileSystemWithoutLocksIsToldOnceAtTheSave) {
    Directory d;
    testsupport::write_file(d.file("snarl.dat"), old_table());
    const std::string no_locks = std::string("env LD_PRELOAD=") + quoted(READ_FAILURE_SHIM) +
                                 " ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}"
                                 "verify_asan_link_order=0 SNARLWYRM_LOCKS_FAIL=1 ";
    const std::string second_game = "+1000 " + click_play +
                                    "+2000 press left\n+3000 release left\n+500 key esc\n"
                                    "+2000 key x\n+1000 type TWO\n+100 key enter\n+100 key enter\n"
                                    "+500 key esc\n";
    Session s = run_outside(
        d.path(), game_to_name_entry + name_and_leave + second_game + "+500 quit\n", no_locks);
    EXPECT_EQ(s.status, 0) << s.err;
    EXPECT_EQ(s.err, "Note: the file system of \"snarl.dat\" takes no locks: entries of games "
                     "saving at the same moment may be lost.\n");
    std::string saved = testsupport::read_file(d.file("snarl.dat"));
    EXPECT_TRUE(holds_name(saved, "NEW"));
    EXPECT_TRUE(holds_name(saved, "TWO"));
}

TEST(BadFiles, PictureThatCannotBeReadEndsWithTheMessage) {
    struct Case {
        const char* what;
        void (*make)(const std::string& picture);
    };
    const Case cases[] = {
        {"a folder", [](const std::string& p) { fs::create_directory(p); }},
        {"unreadable",
         [](const std::string& p) {
             fs::copy_file(PICTURE_FILE, p);
             fs::permissions(p, fs::perms::none);
         }},
        {"a pipe", [](const std::string& p) { make_fifo(p); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Directory d;
        c.make(d.file("SNARL14.PIC"));
        give_to_player(d.path());
        Session s = run_outside(d.path(), "", "timeout 20 " + as_player());
        EXPECT_EQ(s.status, 1);
        EXPECT_EQ(s.out, "\nReading data from SNARL14.PIC ...\nError opening SNARL14.PIC\n");
        EXPECT_FALSE(fs::exists(d.file("snarl.dat"))) << "nothing was started";
    }
}

// Games that finish at the same time in one folder each keep their entry: a save puts
// its entry into the table as it is on disk at that moment, under the file's lock. Each
// trial starts the games at random offsets within one game's running time, so that their
// loads and saves fall in every order; SNARLWYRM_RACE_TRIALS sets how many trials.
int race_trials(int fallback) {
    const char* n = std::getenv("SNARLWYRM_RACE_TRIALS");
    return n && std::atoi(n) > 0 ? std::atoi(n) : fallback;
}

// A game that fires for `fire_ms` and enters `name`, as a script.
std::string game_entering(const std::string& name, int fire_ms) {
    return "@1000 " + click_play + "+2000 press left\n+" + std::to_string(fire_ms) +
           " release left\n+500 key esc\n+2000 key x\n+1000 type " + name +
           "\n+100 key enter\n+100 key enter\n+500 key esc\n+500 quit\n";
}

// Runs the games side by side in `dir`, each started after its delay in seconds; the
// statuses in order.
std::vector<int> run_together(const std::string& dir, const std::string& out,
                              const std::vector<std::string>& scripts,
                              const std::vector<double>& delays) {
    std::string command = "cd " + quoted(dir) + " && (";
    for (size_t i = 0; i < scripts.size(); ++i) {
        std::string n = std::to_string(i);
        testsupport::write_file(out + "/script" + n + ".txt", scripts[i]);
        char delay[32];
        std::snprintf(delay, sizeof delay, "%.4f", delays[i]);
        command += "(sleep " + std::string(delay) + "; " + quoted(HEADLESS_EXE) + " --script " +
                   quoted(out + "/script" + n + ".txt") + " --max-seconds 120 -- -notest >" +
                   quoted(out + "/stdout" + n + ".txt") + " 2>&1 </dev/null; echo $? >" +
                   quoted(out + "/status" + n) + ") & ";
    }
    command += "wait)";
    std::system(command.c_str());
    std::vector<int> statuses;
    for (size_t i = 0; i < scripts.size(); ++i) {
        // A game that left no status did not end as it should: never 0.
        std::string status = testsupport::read_file(out + "/status" + std::to_string(i));
        statuses.push_back(status.empty() ? -1 : std::atoi(status.c_str()));
    }
    return statuses;
}

TEST(TwoGames, EntriesMadeAtOnceAreAllKeptInOrder) {
    const std::vector<std::string> names{"GLD", "QRS", "AAA", "BBB", "CCC", "DDD", "EEE", "FFF"};
    // One game alone, for its running time.
    double alone = 0;
    {
        Directory d;
        fs::copy_file(PICTURE_FILE, d.file("SNARL14.PIC"));
        const std::string out = testsupport::scratch_directory();
        auto start = std::chrono::steady_clock::now();
        run_together(d.path(), out, {game_entering("GLD", 3000)}, {0});
        alone = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // The offsets are random: a failure names its seed, and SNARLWYRM_RACE_SEED runs it again.
    const char* seed_text = std::getenv("SNARLWYRM_RACE_SEED");
    const unsigned seed =
        seed_text ? unsigned(std::strtoul(seed_text, nullptr, 10)) : std::random_device{}();
    SCOPED_TRACE("SNARLWYRM_RACE_SEED=" + std::to_string(seed));
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> offset(0, alone);
    struct Trials {
        const char* what;
        size_t games;
        int trials;
    };
    for (const Trials& t : {Trials{"two games", 2, race_trials(20)},
                            Trials{"eight games", 8, std::max(1, race_trials(20) / 5)}}) {
        SCOPED_TRACE(t.what);
        int kept = 0;
        for (int trial = 0; trial < t.trials; ++trial) {
            Directory d;
            fs::copy_file(PICTURE_FILE, d.file("SNARL14.PIC"));
            testsupport::write_file(d.file("snarl.dat"), old_table());
            const std::string out = testsupport::scratch_directory();
            std::vector<std::string> scripts;
            std::vector<double> delays;
            for (size_t g = 0; g < t.games; ++g) {
                scripts.push_back(game_entering(names[g], 1500 + 250 * int(g)));
                delays.push_back(offset(random));
            }
            std::vector<int> statuses = run_together(d.path(), out, scripts, delays);
            HighScoreTable table = decoded(testsupport::read_file(d.file("snarl.dat")));
            bool all = holds_name(testsupport::read_file(d.file("snarl.dat")), "OLD");
            for (size_t g = 0; g < t.games; ++g) {
                EXPECT_EQ(statuses[g], 0)
                    << testsupport::read_file(out + "/stdout" + std::to_string(g) + ".txt");
                all = holds_name(testsupport::read_file(d.file("snarl.dat")), names[g].c_str()) &&
                      all;
            }
            for (int i = 1; i < high_score_entries; ++i)
                EXPECT_GE(table.scores[i - 1], table.scores[i])
                    << "trial " << trial << ", entry " << i;
            EXPECT_TRUE(all) << "trial " << trial;
            EXPECT_EQ(names_in(d.path()), picture_and_table) << "nothing is left beside it";
            kept += all;
        }
        std::printf("(%s: every entry kept in %d of %d trials)\n", t.what, kept, t.trials);
    }
}

TEST(WindowClosed, EveryScreenShutsDownInOrder) {
    struct Case {
        const char* screen;
        std::string script;
    };
    const Case cases[] = {
        {"menu", "@1000 quit\n"},
        {"options", "@1000 " + click_options + "+1000 quit\n"},
        {"game", "@1000 " + click_play + "+2000 quit\n"},
        {"pause", "@1000 " + click_play + "+1000 press right\n+200 release right\n+1000 quit\n"},
        {"key after the game", "@1000 " + click_play + "+1000 key esc\n+1000 quit\n"},
        {"table", "@1000 " + click_scores + "+1000 quit\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        Directory d;
        Session s = run_in(d.path(), c.script);
        EXPECT_EQ(s.status, 0) << s.err;
        EXPECT_EQ(s.err, "");
        EXPECT_NE(s.out.find(closing_notice), std::string::npos) << s.out;
    }
}

TEST(WindowClosed, DuringNameEntryTheTypedNameIsSaved) {
    Directory d;
    Session s = run_in(d.path(), game_to_name_entry + "+1000 type NE\n+500 quit\n");
    EXPECT_EQ(s.status, 0) << s.err;
    EXPECT_NE(s.out.find(closing_notice), std::string::npos);
    EXPECT_TRUE(holds_name(s.read("snarl.dat"), "NE ")) << "the name as typed so far";
}

// The wave is reached only by completing a level, which no fixed script can promise, so
// it is played here in-process: closing the window ends it at once.
TEST(WindowClosed, DuringTheInsectWaveTheWaveEnds) {
    machine::testing::reset_machine();
    set_video_mode(machine::mode_vga_256);
    if (effect_queue == nullptr) alloc_sound_queues();
    new_field();
    level = 5;
    set_level_counts();
    men_left = 3;
    player_can_die = 0;
    wave_running = 1;
    insect_wave_done = 0;
    field_up_requests = field_down_requests = 0;
    reset_creatures();
    mouse_for_play();
    install_timer();
    machine::testing::close_window_at_ms(2000);
    EXPECT_THROW(insect_wave(), machine::WindowClosed);
    restore_timer();
    double ms = double(machine::testing::now_cycles()) * 1000 / machine::pit_input_hz;
    EXPECT_GE(ms, 2000);
    EXPECT_LT(ms, 2100) << "the wave stopped at the close";
}

// A save killed at any step: the calls up to the step run, the step and everything after
// it never happen. The table read at the next start must be whole: the old or the new one.
struct Killed {};
int kill_at = 0;
int step = 0;
void step_or_die() {
    if (++step == kill_at) throw Killed{};
}

DataFileCalls dying_calls() {
    DataFileCalls dying{};
    dying.create_replacement = [](const char* name) {
        step_or_die();
        return machine::dos_create_replacement(name);
    };
    dying.replace_with = [](int handle) {
        step_or_die();
        return machine::dos_replace_with(handle);
    };
    dying.place_new = [](int handle) {
        step_or_die();
        return machine::dos_place_new(handle);
    };
    dying.open_locked = machine::dos_open_locked; // reading is not a step
    dying.read = machine::dos_read;
    dying.open = [](const char* name, machine::OpenMode mode) {
        step_or_die();
        return machine::dos_open(name, mode);
    };
    dying.write = [](int handle, const void* buffer, size_t count) {
        step_or_die(); // killed before a byte is written
        long half = machine::dos_write(handle, buffer, count / 2);
        step_or_die(); // killed with half of it written
        return half + machine::dos_write(handle, static_cast<const uint8_t*>(buffer) + count / 2,
                                         count - count / 2);
    };
    dying.truncate = [](int handle) {
        step_or_die();
        return machine::dos_truncate(handle);
    };
    dying.close = [](int handle) {
        step_or_die();
        return machine::dos_close(handle);
    };
    dying.remove = [](const char* name) {
        step_or_die();
        return machine::dos_delete_file(name);
    };
    return dying;
}

TEST(KilledDuringSave, TheTableAlwaysLoadsWhole) {
    records_test::ScratchDirectory directory;
    const std::string before = old_table();
    HighScoreTable entered = decoded(before);
    std::memcpy(entered.names[0], "NEW", 4);
    entered.scores[0] = 9999;
    std::string after(high_score_file_bytes, '\0');
    encode_high_scores(entered, reinterpret_cast<uint8_t*>(after.data()));

    // Steps: 1 the new file, 2 and 3 its write (before it and half-way), 4 putting it in
    // place; a save that succeeds goes no further, so 5 is not reached.
    for (kill_at = 1; kill_at <= 5; ++kill_at) {
        SCOPED_TRACE("killed at step " + std::to_string(kill_at));
        machine::testing::reset_machine();
        testsupport::write_file("snarl.dat", before);
        high_scores = entered;
        step = 0;
        data_file_calls = dying_calls();
        bool killed = false;
        try {
            save_high_scores();
        } catch (const Killed&) {
            killed = true;
        }
        data_file_calls = machine_file_calls;
        EXPECT_EQ(killed, kill_at <= 4);
        // The machine drops the handles of a killed process.
        machine::testing::reset_machine();
        std::memset(&high_scores, 0, sizeof high_scores);
        load_high_scores();
        std::string loaded(high_score_file_bytes, '\0');
        encode_high_scores(high_scores, reinterpret_cast<uint8_t*>(loaded.data()));
        EXPECT_EQ(loaded, kill_at <= 4 ? before : after);
    }
}

// The first file, made at a start without one, killed at any step: the next start finds
// either no file, and makes it, or the whole default table; never an empty file, which
// would show twenty empty rows.
TEST(KilledDuringSave, TheFirstFileIsWholeOrNotThere) {
    records_test::ScratchDirectory directory;
    for (kill_at = 1; kill_at <= 5; ++kill_at) {
        SCOPED_TRACE("killed at step " + std::to_string(kill_at));
        machine::testing::reset_machine();
        fs::remove("snarl.dat");
        step = 0;
        data_file_calls = dying_calls();
        bool killed = false;
        try {
            load_high_scores();
        } catch (const Killed&) {
            killed = true;
        }
        data_file_calls = machine_file_calls;
        EXPECT_EQ(killed, kill_at <= 4);
        machine::testing::reset_machine();
        std::memset(&high_scores, 0, sizeof high_scores);
        load_high_scores();
        EXPECT_STREQ(high_scores.names[19], "---");
        EXPECT_EQ(high_scores.levels[19], 1);
        EXPECT_EQ(testsupport::read_file("snarl.dat").size(), size_t(high_score_file_bytes));
    }
}

#ifdef SDL_EXE
TEST(NoDevices, WithoutADisplayTheGameSaysSoAndEnds) {
    Directory d;
    Session s =
        run_in(d.path(), "", "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER timeout 30");
    EXPECT_NE(s.status, 0);
    EXPECT_NE(s.status, 124) << "it did not wait for a window";
    EXPECT_NE(s.status, -1) << "ended by a signal";
    EXPECT_NE(s.err.find("display"), std::string::npos) << s.err;
}

TEST(NoDevices, WithoutASoundDeviceTheGamePlaysSilently) {
    // A window nobody sees, and a sound driver that does not exist. The game runs until it
    // is asked to end (as a window closed), and then shuts down in order.
    for (const char* driver : {"no-such-driver", "dummy"}) {
        SCOPED_TRACE(driver);
        Directory d;
        std::string under =
            std::string("env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=offscreen ") +
            "SDL_AUDIODRIVER=" + driver + " timeout --preserve-status -s TERM 3";
        Session s = run_in(d.path(), "", under.c_str());
        EXPECT_EQ(s.status, 0) << s.err;
        EXPECT_NE(s.out.find(closing_notice), std::string::npos) << s.out;
        EXPECT_TRUE(fs::exists(d.file("snarl.dat"))) << "it got as far as the menu";
    }
}
#endif

} // namespace
