// A recording is untrusted input: a replay of anyone's never hangs, never takes memory
// out of proportion to the recording, writes only the game's two files (never through a
// link, and only once the whole recording has been checked), and quotes it on the
// terminal with its control bytes escaped. SNARLWYRM_RECORD never names or replaces
// anything but a recording.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "machine/core/recording.h"
#include "snarlwyrm_version.h"
#include "tests/machine/recording_support.h"
#include "tests/support/headless_run.h"

namespace {

namespace fs = std::filesystem;
namespace rec = machine::core::recording;
using machine::core::InputKind;

constexpr uint64_t second = machine::pit_input_hz;

#if defined(__SANITIZE_ADDRESS__)
constexpr bool sanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool sanitized = true;
#else
constexpr bool sanitized = false;
#endif
#else
constexpr bool sanitized = false;
#endif

// The header of a recording with these files; "-notest", so that the title comes at once.
rec::Header header(std::vector<rec::StoredFile> files) {
    rec::Header h;
    h.game_version = SNARLWYRM_VERSION;
    h.arguments = {"-notest"};
    h.calendar_seconds = 668347200;
    h.files = std::move(files);
    return h;
}
rec::StoredFile picture() {
    return {"SNARL14.PIC", rec::StoredFile::State::content, testsupport::read_file(PICTURE_FILE)};
}
rec::StoredFile no_table() {
    return {"snarl.dat", rec::StoredFile::State::absent, ""};
}

// Esc at the title after two seconds: the game ends there.
std::string quick_session(std::vector<rec::StoredFile> files = {picture(), no_table()}) {
    return recording_test::write(header(std::move(files)), {{{2 * second, InputKind::key, 27}}},
                                 7 * second);
}

// Everything in a directory: each file's bytes, each link's target.
std::map<std::string, std::string> snapshot(const std::string& dir) {
    std::map<std::string, std::string> all;
    for (const auto& e : fs::directory_iterator(dir)) {
        std::string name = e.path().filename().string();
        if (e.is_symlink())
            all[name] = "link to " + fs::read_symlink(e.path()).string();
        else if (e.is_regular_file())
            all[name] = testsupport::read_file(e.path().string());
        else
            all[name] = "something else";
    }
    return all;
}

struct Outcome {
    int status = -1;
    std::string err;
};

std::string quoted(const std::string& s) {
    std::string q = "'";
    for (char c : s)
        q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// The runner in `dir` with these options, its output kept outside the directory, killed
// after `seconds` (status 137); with `memory_mb`, under that limit of its address space
// (the shell's ulimit -v, which sets the process's limit); `under` before the runner's
// command (an environment for it).
Outcome run(const std::string& dir, const std::vector<std::string>& options, unsigned seconds = 60,
            size_t memory_mb = 0, const std::string& under = "") {
    std::string out = testsupport::scratch_directory();
    std::string command = "cd " + quoted(dir) + " && ";
    if (memory_mb) command += "ulimit -v " + std::to_string(memory_mb * 1024) + " && ";
    command +=
        "exec timeout -s KILL " + std::to_string(seconds) + " " + under + quoted(HEADLESS_EXE);
    for (const std::string& o : options)
        command += " " + quoted(o);
    command +=
        " >" + quoted(out + "/stdout.txt") + " 2>" + quoted(out + "/stderr.txt") + " </dev/null";
    int raw = std::system(command.c_str());
    Outcome o;
    o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    o.err = testsupport::read_file(out + "/stderr.txt");
    return o;
}

// A recording kept outside the directory it is replayed in.
std::string keep(const std::string& text) {
    std::string path = testsupport::scratch_directory() + "/game.rec";
    testsupport::write_file(path, text);
    return path;
}

// The auditor's 180 bytes: a time beyond what the retrace arithmetic held, then a step
// by retrace from it. The reader looped for ever.
TEST(ReplaySafety, TheRecordingThatHungIsRefusedAtOnce) {
    std::string head = quick_session();
    head = head.substr(0, head.find("\nevents\n") + 8);
    std::string dir = testsupport::scratch_directory();
    Outcome o = run(dir, {"--replay", keep(head + "+300000000000000 key a\nr key b\nend 0\n")}, 20);
    EXPECT_EQ(o.status, 2) << "not killed by the time limit: " << o.err;
    EXPECT_NE(o.err.find("a time past the"), std::string::npos)
        << o.err;
    EXPECT_TRUE(fs::is_empty(dir)) << "nothing was put in place";
}

TEST(ReplaySafety, OnlyTheGamesTwoFilesAreEverWritten) {
    std::string head = quick_session({picture()});
    std::string events = head.substr(head.find("\nevents\n") + 1);
    head = head.substr(0, head.find("\nevents\n") + 1);
    struct Case {
        std::string files;
        const char* says;
    } cases[] = {
        {"file .bashrc 12 " + rec::pack("echo owned\n\n") + "\n",
         ".bashrc is not one of the game's"},
        {"file Makefile 4 " + rec::pack("all:") + "\n", "Makefile is not one of the game's"},
        {"file notes.txt absent\n", "notes.txt is not one of the game's"},
        {"file snarl.dat 16777216 " + rec::pack(std::string(1000, 'x')) + "\n",
         "more than the game reads of it (380)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.says);
        std::string dir = testsupport::scratch_directory();
        testsupport::write_file(dir + "/notes.txt", "the player's own\n");
        auto before = snapshot(dir);
        Outcome o = run(dir, {"--replay", keep(head + c.files + events), "--overwrite"});
        EXPECT_EQ(o.status, 2);
        EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
        EXPECT_EQ(snapshot(dir), before);
    }
}

// Every check comes before the first write: a recording refused for any reason leaves
// the directory byte for byte as it was.
TEST(ReplaySafety, ARefusedRecordingChangesNothing) {
    std::string good = quick_session();
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> options;
        int status;
    } cases[] = {
        // The picture would go in first, then snarl.dat is found to be the player's.
        {"a table of the player's", good, {}, 2},
        {"a bad line at the end",
         good.substr(0, good.rfind("end 0")) + "+5 jump\n",
         {"--overwrite"},
         2},
        {"cut in its header", good.substr(0, 60), {"--overwrite"}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string dir = testsupport::scratch_directory();
        testsupport::write_file(dir + "/snarl.dat", std::string(380, 'm'));
        auto before = snapshot(dir);
        std::vector<std::string> options = {"--replay", keep(c.text)};
        options.insert(options.end(), c.options.begin(), c.options.end());
        Outcome o = run(dir, options);
        EXPECT_EQ(o.status, c.status) << o.err;
        EXPECT_EQ(snapshot(dir), before);
    }
}

// A link in a file's place is replaced (with --overwrite) or refused, never written
// through: what it leads to stays as it was.
TEST(ReplaySafety, LinksHereAreReplacedNeverFollowed) {
    std::string outside = testsupport::scratch_directory();
    testsupport::write_file(outside + "/victim.dat", "precious\n");
    testsupport::write_file(outside + "/victim.pic", "precious too\n");
    for (bool overwrite : {false, true}) {
        SCOPED_TRACE(overwrite);
        std::string dir = testsupport::scratch_directory();
        fs::create_symlink(outside + "/victim.dat", dir + "/snarl.dat");
        fs::create_symlink(outside + "/victim.pic", dir + "/SNARL14.PIC");
        auto before = snapshot(dir);
        std::vector<std::string> options = {"--replay", keep(quick_session())};
        if (overwrite) options.push_back("--overwrite");
        Outcome o = run(dir, options);
        EXPECT_EQ(testsupport::read_file(outside + "/victim.dat"), "precious\n");
        EXPECT_EQ(testsupport::read_file(outside + "/victim.pic"), "precious too\n");
        if (!overwrite) {
            EXPECT_EQ(o.status, 2);
            EXPECT_EQ(snapshot(dir), before);
            continue;
        }
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_FALSE(fs::is_symlink(dir + "/SNARL14.PIC"));
        EXPECT_FALSE(fs::is_symlink(dir + "/snarl.dat"));
        EXPECT_EQ(testsupport::read_file(dir + "/SNARL14.PIC"),
                  testsupport::read_file(PICTURE_FILE));
        EXPECT_EQ(fs::file_size(dir + "/snarl.dat"), 380u) << "the game's own new table";
        EXPECT_EQ(snapshot(dir).size(), 2u) << "no file left beside them";
    }
}

// A link put in the table's place once the replay's checks have passed (planted just
// before the game first opens the table) is not followed by the game: the table is
// refused in the system's words, and nothing outside the folder is made, read as the
// table or written.
TEST(ReplaySafety, ALinkPlantedWhileTheReplayRunsIsNotFollowed) {
    std::string outside = testsupport::scratch_directory();
    for (bool victim_there : {false, true}) {
        SCOPED_TRACE(victim_there ? "a link to a file outside" : "a link to a name outside");
        fs::remove(outside + "/victim.dat");
        if (victim_there) testsupport::write_file(outside + "/victim.dat", "precious\n");
        std::string dir = testsupport::scratch_directory();
        std::string plant = "env LD_PRELOAD=" + quoted(LINK_PLANTING_SHIM) +
                            " ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}"
                            "verify_asan_link_order=0 SNARLWYRM_PLANT_LINK=" +
                            quoted(outside + "/victim.dat") + " ";
        Outcome o = run(dir, {"--replay", keep(quick_session())}, 60, 0, plant);
        EXPECT_NE(o.err.find("Error: Unable to open data file \"snarl.dat\": Too many levels "
                             "of symbolic links."),
                  std::string::npos)
            << o.err;
        EXPECT_EQ(o.status, 3) << "the game ended with 1, the recording with 0";
        EXPECT_TRUE(fs::is_symlink(dir + "/snarl.dat")) << "the shim planted it";
        auto there = snapshot(outside);
        if (victim_there)
            EXPECT_EQ(there, (std::map<std::string, std::string>{{"victim.dat", "precious\n"}}));
        else
            EXPECT_TRUE(there.empty()) << there.begin()->first;
    }
}

// Memory stays in proportion to the recording under a limit on the process: motions
// joined at one moment and repeated took 9.7 GB from 102 KB, a device that never ends
// was read until memory ran out, and a named pipe blocked the replay for good. A device
// or a pipe is refused without a read, the rest with a line's number.
TEST(ReplaySafety, MemoryStaysInProportionToTheRecording) {
    if (sanitized) GTEST_SKIP() << "the address sanitizer needs more address space than the limit";
    std::string head = quick_session();
    head = head.substr(0, head.find("\nevents\n") + 8);
    std::string joined = "1";
    for (int k = 1; k < 2000; ++k)
        joined += "+1";
    std::string line = "r m " + joined + " " + std::string(50000, '=') + "\n";
    std::string amplified = head + line + line;
    ASSERT_LT(amplified.size(), 120000u);
    std::string fifo = testsupport::scratch_directory() + "/game.rec";
    ASSERT_EQ(std::system(("mkfifo '" + fifo + "'").c_str()), 0);
    struct Case {
        std::string recording;
        const char* says;
    } cases[] = {
        {keep(amplified), "more events than a recording of its size holds"},
        {"/dev/zero", "/dev/zero cannot be read (Not a regular file)"},
        {fifo, "cannot be read (Not a regular file)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.recording);
        std::string dir = testsupport::scratch_directory();
        Outcome o = run(dir, {"--replay", c.recording}, 60, 512);
        EXPECT_EQ(o.status, 2) << o.err;
        EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
    }
}

// The largest recording the bounds allow, 64 MiB of motions repeated ('='), stands for 67
// million events: kept as its text holds them, it replays in little more memory than its
// size (it took 1.67 GB), and where there is not even that, it is refused with a reason
// (it died of an uncaught std::bad_alloc).
TEST(ReplaySafety, TheLargestRecordingTakesLittleMoreThanItsSize) {
    if (sanitized) GTEST_SKIP() << "the address sanitizer needs more address space than the limit";
    std::string text = quick_session();
    text = text.substr(0, text.find("\nevents\n") + 8);
    std::string line = "r m 1 " + std::string(65000, '=') + "\n";
    while (text.size() + line.size() <= rec::largest_recording)
        text += line;
    ASSERT_GT(text.size(), rec::largest_recording - line.size());
    std::string recording = keep(text);
    struct Case {
        size_t memory_mb;
        int status;
        const char* says;
    } cases[] = {
        {120, 124, "stopped after 5 seconds of virtual time"},
        {40, 2, "needs more memory than there is to read it"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.memory_mb);
        std::string dir = testsupport::scratch_directory();
        Outcome o = run(dir, {"--replay", recording, "--max-seconds", "5"}, 60, c.memory_mb);
        EXPECT_EQ(o.status, c.status) << o.err;
        EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
    }
}

// What a message quotes from a recording or an argument has its control bytes escaped.
TEST(ReplaySafety, MessagesQuoteControlBytesEscaped) {
    std::string good = quick_session();
    std::string bad = good.substr(0, good.rfind("end 0")) + "+5 jump\x1b]2;owned\a\n";
    std::string dir = testsupport::scratch_directory();
    struct Case {
        std::vector<std::string> options;
        const char* says;
    } cases[] = {
        {{"--replay", keep(bad)}, "a control byte (\\x1B)"},
        {{"--\x1b]2;owned\a"}, "unknown option --\\x1B]2;owned\\x07"},
        {{"--replay", "/no/such\x1b]2;owned\a.rec"}, "/no/such\\x1B]2;owned\\x07.rec"},
    };
    for (const Case& c : cases) {
        Outcome o = run(dir, c.options);
        EXPECT_EQ(o.status, 2);
        EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
        EXPECT_EQ(o.err.find('\x1b'), std::string::npos) << o.err;
    }
}

#ifdef SDL_EXE
// The window's game with SNARLWYRM_RECORD=`name`, for three seconds on the title in a
// window nobody sees, then asked to end.
Outcome play_recorded(const std::string& dir, const std::string& name) {
    if (!fs::exists(dir + "/SNARL14.PIC")) fs::copy_file(PICTURE_FILE, dir + "/SNARL14.PIC");
    std::string command = "cd '" + dir + "' && ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}" +
                          "detect_leaks=0 env -u DISPLAY -u WAYLAND_DISPLAY " +
                          "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=dummy SNARLWYRM_RECORD='" +
                          name + "' timeout --preserve-status -s TERM 3 '" + SDL_EXE +
                          "' -notest >/dev/null 2>'" + dir + ".err' </dev/null";
    int raw = std::system(command.c_str());
    Outcome o;
    o.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    o.err = testsupport::read_file(dir + ".err");
    return o;
}

TEST(RecordingInTheWindow, NeverNamesTheGamesFilesNorReplacesAnotherFile) {
    std::string table(380, '\0');
    table.replace(0, 3, "ABC");
    struct Case {
        const char* name;
        const char* says;
    } cases[] = {
        {"snarl.dat", "names one of the game's own files"},
        {"SNARL14.PIC", "names one of the game's own files"},
        {"link.rec", "names one of the game's own files"},
        {"notes.txt", "is there and is not a recording: it is left as it is"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string dir = testsupport::scratch_directory();
        testsupport::write_file(dir + "/snarl.dat", table);
        testsupport::write_file(dir + "/notes.txt", "the player's own\n");
        fs::create_symlink("snarl.dat", dir + "/link.rec");
        fs::copy_file(PICTURE_FILE, dir + "/SNARL14.PIC");
        auto before = snapshot(dir);
        Outcome o = play_recorded(dir, c.name);
        EXPECT_EQ(o.status, 0) << "the game played on, unrecorded: " << o.err;
        EXPECT_NE(o.err.find(c.says), std::string::npos) << o.err;
        EXPECT_NE(o.err.find("this game is not recorded"), std::string::npos) << o.err;
        EXPECT_EQ(snapshot(dir), before);
    }
}

TEST(RecordingInTheWindow, MakesANewFileOrReplacesAnEarlierRecording) {
    std::string table(380, '\0');
    table.replace(0, 3, "ABC");
    for (bool earlier : {false, true}) {
        SCOPED_TRACE(earlier);
        std::string dir = testsupport::scratch_directory();
        testsupport::write_file(dir + "/snarl.dat", table);
        if (earlier) testsupport::write_file(dir + "/game.rec", quick_session() + "# old\n");
        Outcome o = play_recorded(dir, "game.rec");
        EXPECT_EQ(o.status, 0) << o.err;
        EXPECT_EQ(o.err, "");
        rec::Parsed p;
        std::string error;
        ASSERT_TRUE(rec::parse(testsupport::read_file(dir + "/game.rec"), p, error)) << error;
        EXPECT_TRUE(p.ended);
        ASSERT_EQ(p.header.files.size(), 2u);
        EXPECT_EQ(p.header.files[1].name, "snarl.dat");
        EXPECT_EQ(p.header.files[1].bytes, table) << "the table as it was at the start";
        EXPECT_EQ(testsupport::read_file(dir + "/snarl.dat"), table);
    }
}
#endif

} // namespace
