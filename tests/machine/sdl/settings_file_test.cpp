// The settings file: every key read, each kind of bad line reported with its file and
// line and the default kept, the file written with its comments the first time, a key
// changed in place, a missing or unreadable file.
#include "machine/sdl/settings_file.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "machine/core/host_files.h"
#include "machine/host.h"
#include "tests/support/headless_run.h"

namespace {

using machine::front::Settings;
namespace fs = std::filesystem;

Settings parse(const std::string& text, std::vector<std::string>& problems) {
    return machine::sdl::parse_settings(text, "settings.ini", problems);
}

TEST(Settings, EveryKeyIsRead) {
    std::vector<std::string> problems;
    Settings s = parse("# a comment\n"
                       "mouse_speed = 0.35\n"
                       "  pad_speed=0.5   # inline comment\n"
                       "; another comment\n"
                       "\n"
                       "pad_dead_zone = 0\n"
                       "volume = 40\r\n"
                       "fullscreen = yes\n"
                       "recordings_kept = 0\n"
                       "window_size = 1280x960\n"
                       "scale = Integer\n"
                       "notes = always\n"
                       "vsync = no",
                       problems);
    EXPECT_TRUE(problems.empty()) << problems.front();
    EXPECT_DOUBLE_EQ(s.mouse_speed, 0.35);
    EXPECT_DOUBLE_EQ(s.pad_speed, 0.5);
    EXPECT_DOUBLE_EQ(s.pad_dead_zone, 0);
    EXPECT_EQ(s.volume, 40);
    EXPECT_TRUE(s.fullscreen);
    EXPECT_EQ(s.recordings_kept, 0);
    EXPECT_EQ(s.window_width, 1280);
    EXPECT_EQ(s.window_height, 960);
    EXPECT_EQ(s.scale, machine::front::PictureScale::integer);
    EXPECT_EQ(s.notes, machine::front::NotesShown::always);
    EXPECT_FALSE(s.vsync);
    for (auto [line, scale] : {std::pair{"scale = crt", machine::front::PictureScale::crt},
                               std::pair{"scale = SHARP", machine::front::PictureScale::sharp}})
        EXPECT_EQ(parse(std::string("scale = integer\n") + line, problems).scale, scale) << line;
    EXPECT_EQ(parse("notes = never", problems).notes, machine::front::NotesShown::never);
}

TEST(Settings, EachBadLineIsNamedAndItsKeyKeepsTheDefault) {
    const Settings d;
    struct Case {
        std::string line;
        std::string message; // after "settings.ini:2: "
    } cases[] = {
        {"mouse_speed = fast", "mouse_speed: \"fast\" is not a number from 0.1 to 10; using 1"},
        {"mouse_speed = 0.05", "mouse_speed: \"0.05\" is not a number from 0.1 to 10; using 1"},
        {"mouse_speed = 11", "mouse_speed: \"11\" is not a number from 0.1 to 10; using 1"},
        {"mouse_speed =", "mouse_speed: \"\" is not a number from 0.1 to 10; using 1"},
        {"mouse_speed = nan", "mouse_speed: \"nan\" is not a number from 0.1 to 10; using 1"},
        {"pad_dead_zone = nan", "pad_dead_zone: \"nan\" is not a number from 0 to 0.9; using 0.2"},
        {"pad_speed = 1.5", "pad_speed: \"1.5\" is not a number from 0.1 to 1; using 1"},
        {"pad_dead_zone = -0.1",
         "pad_dead_zone: \"-0.1\" is not a number from 0 to 0.9; using 0.2"},
        {"volume = 50.5", "volume: \"50.5\" is not a whole number from 0 to 100; using 100"},
        {"volume = 101", "volume: \"101\" is not a whole number from 0 to 100; using 100"},
        {"fullscreen = maybe", "fullscreen: \"maybe\" is not yes or no; using no"},
        {"recordings_kept = -1",
         "recordings_kept: \"-1\" is not a whole number from 0 to 1000; using 20"},
        {"window_size = 200x100",
         "window_size: \"200x100\" is not auto or WIDTHxHEIGHT, at least 320x240; using auto"},
        {"window_size = 1280", "window_size: \"1280\" is not auto or WIDTHxHEIGHT, at least "
                               "320x240; using auto"},
        {"scale = smooth", "scale: \"smooth\" is not sharp, integer or crt; using sharp"},
        {"scale = crt2", "scale: \"crt2\" is not sharp, integer or crt; using sharp"},
        {"notes = sometimes",
         "notes: \"sometimes\" is not fullscreen, always or never; using fullscreen"},
        {"vsync = 60", "vsync: \"60\" is not yes or no; using yes"},
        {"speed = 2", "unknown setting \"speed\"; ignored"},
        {"mouse_speed 2", "\"mouse_speed 2\" is not a setting (KEY = VALUE); ignored"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> problems;
        bool volume_line = c.line.rfind("volume", 0) == 0;
        std::string after = volume_line ? "fullscreen = on\n" : "volume = 30\n";
        Settings s = parse("# mine\n" + c.line + "\n" + after, problems);
        ASSERT_EQ(problems.size(), 1u) << c.line;
        EXPECT_EQ(problems[0], "settings.ini:2: " + c.message);
        EXPECT_DOUBLE_EQ(s.mouse_speed, d.mouse_speed) << c.line;
        EXPECT_EQ(s.window_width, 0) << c.line;
        EXPECT_EQ(s.scale, d.scale) << c.line;
        EXPECT_EQ(s.notes, d.notes) << c.line;
        EXPECT_EQ(s.vsync, d.vsync) << c.line;
        if (volume_line) {
            EXPECT_EQ(s.volume, 100) << "the bad value's key has its default";
            EXPECT_TRUE(s.fullscreen) << "the lines after a bad one are still read";
        } else {
            EXPECT_EQ(s.volume, 30) << "the lines after a bad one are still read";
        }
    }
}

TEST(Settings, AKeySetTwiceIsReportedAndTheLaterCounts) {
    std::vector<std::string> problems;
    Settings s = parse("volume = 10\n\nvolume = 20\n", problems);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0],
              "settings.ini:3: volume is set again (first on line 1); this line counts");
    EXPECT_EQ(s.volume, 20);
}

TEST(Settings, TheFileWrittenFirstReadsBackAsTheDefaults) {
    std::string text = machine::sdl::default_settings_text();
    for (const char* key : {"mouse_speed = 1\n", "pad_speed = 1\n", "pad_dead_zone = 0.2\n",
                            "volume = 100\n", "fullscreen = no\n", "window_size = auto\n",
                            "scale = sharp\n", "notes = fullscreen\n", "vsync = yes\n"})
        EXPECT_NE(text.find(key), std::string::npos) << key;
    EXPECT_NE(text.find("# How fast the mouse"), std::string::npos);
    std::vector<std::string> problems;
    Settings s = parse(text, problems);
    EXPECT_TRUE(problems.empty());
    EXPECT_DOUBLE_EQ(s.mouse_speed, Settings{}.mouse_speed);
}

TEST(Settings, AChangeKeepsTheOtherLinesAndTheComments) {
    std::string text = "# mine\nmouse_speed = 1 # old\nvolume = 5\n";
    EXPECT_EQ(machine::sdl::with_setting(text, "mouse_speed", "1.5"),
              "# mine\nmouse_speed = 1.5\nvolume = 5\n");
    EXPECT_EQ(machine::sdl::with_setting("volume = 5", "fullscreen", "yes"),
              "volume = 5\nfullscreen = yes\n");
    // Set twice, the later line counts: the change must reach it.
    std::string twice = machine::sdl::with_setting("volume = 5\nvolume = 7\n", "volume", "9");
    std::vector<std::string> problems;
    EXPECT_EQ(parse(twice, problems).volume, 9);
}

TEST(Settings, ThePathFollowsTheBaseDirectoryRules) {
    using machine::sdl::settings_path;
    EXPECT_EQ(settings_path("/x/cfg", "/home/p"), "/x/cfg/snarlwyrm/settings.ini");
    EXPECT_EQ(settings_path("relative", "/home/p"), "/home/p/.config/snarlwyrm/settings.ini");
    EXPECT_EQ(settings_path(nullptr, "/home/p"), "/home/p/.config/snarlwyrm/settings.ini");
    EXPECT_EQ(settings_path(nullptr, nullptr), "");
}

TEST(Settings, AMissingFileIsWrittenAndAnUnreadableOneLeftAlone) {
    std::string dir = testsupport::scratch_directory();
    std::string path = dir + "/config/snarlwyrm/settings.ini";
    std::vector<std::string> problems;
    Settings s = machine::sdl::load_settings(path, problems);
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(s.volume, 100);
    EXPECT_EQ(testsupport::read_file(path), machine::sdl::default_settings_text());

    std::string why;
    ASSERT_TRUE(machine::sdl::save_setting(path, "volume", "35", why)) << why;
    problems.clear();
    EXPECT_EQ(machine::sdl::load_settings(path, problems).volume, 35);
    EXPECT_TRUE(problems.empty());

    fs::permissions(path, fs::perms::none);
    if (!std::ifstream(path)) { // the administrator reads whatever the permissions say
        problems.clear();
        s = machine::sdl::load_settings(path, problems);
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_EQ(problems[0], path + ": cannot be read (Permission denied); using the defaults");
        EXPECT_EQ(s.volume, 100);
        EXPECT_FALSE(machine::sdl::save_setting(path, "volume", "50", why));
        EXPECT_EQ(why, "Permission denied");
        fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
        EXPECT_NE(testsupport::read_file(path).find("volume = 35"), std::string::npos);
    }

    // A folder where the file should be: reported, the defaults used.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    fs::remove(path);
    fs::create_directory(path);
    problems.clear();
    machine::sdl::load_settings(path, problems);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0], path + ": not a regular file; using the defaults");
    fs::remove_all(dir);
}

// What a file holds reaches the terminal quoted: a control byte (an escape sequence that
// would clear the screen) as \xHH, and of a file of nothing but bad lines the first few
// problems and a count of the rest.
TEST(Settings, ProblemsAreToldEscapedTheFirstFewAndACount) {
    std::string dir = testsupport::scratch_directory();
    std::string path = dir + "/settings.ini";
    std::string text = "\x1b[2J\x1b[H = 1\nvolume = \x1b]2;owned\a\n";
    for (int i = 0; i < 200; ++i)
        text += "\x01\x02\xff\n";
    testsupport::write_file(path, text);
    std::vector<std::string> problems;
    Settings s = machine::sdl::load_settings(path, problems);
    ASSERT_EQ(problems.size(), 6u);
    EXPECT_EQ(problems[0], path + ":1: unknown setting \"\\x1B[2J\\x1B[H\"; ignored");
    EXPECT_EQ(problems[1], path + ":2: volume: \"\\x1B]2;owned\\x07\" is not a whole number "
                                  "from 0 to 100; using 100");
    EXPECT_EQ(problems[2], path + ":3: \"\\x01\\x02\xff\" is not a setting (KEY = VALUE); ignored");
    EXPECT_EQ(problems[5], path + ": 197 more problems not shown");
    for (const std::string& p : problems)
        EXPECT_EQ(p.find_first_of("\x01\x02\x07\x1b"), std::string::npos) << p;
    EXPECT_EQ(s.volume, 100);
    fs::remove_all(dir);
}

// A settings file that is a pipe, a link to a device or a huge file is refused at once,
// without waiting or reading it, at the start and at every save, and is left as it is.
TEST(Settings, AFileThatIsNotASettingsFileIsRefusedAtOnce) {
    const struct {
        const char* what;
        const char* make; // run in the file's folder, making settings.ini
        const char* told; // after "PATH: " at the start
        const char* why;  // why a save is refused
    } cases[] = {
        {"a pipe", "mkfifo settings.ini", "not a regular file; using the defaults",
         "Not a regular file"},
        {"a link to /dev/zero", "ln -s /dev/zero settings.ini",
         "not a regular file; using the defaults", "Not a regular file"},
        {"a sparse file of 3 GiB", "truncate -s 3G settings.ini",
         "cannot be read (Larger than 65536 bytes); using the defaults", "Larger than 65536 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::string dir = testsupport::scratch_directory();
        std::string path = dir + "/settings.ini";
        ASSERT_EQ(std::system(("cd '" + dir + "' && " + c.make).c_str()), 0);
        auto type = fs::symlink_status(path).type();
        std::vector<std::string> problems;
        Settings s = machine::sdl::load_settings(path, problems);
        ASSERT_EQ(problems.size(), 1u);
        EXPECT_EQ(problems[0], path + ": " + c.told);
        EXPECT_EQ(s.volume, 100);
        std::string why;
        EXPECT_FALSE(machine::sdl::save_setting(path, "mouse_speed", "1.5", why));
        EXPECT_EQ(why, c.why);
        EXPECT_EQ(fs::symlink_status(path).type(), type) << "left as it was";
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 1)
            << "nothing made beside it";
        fs::remove_all(dir);
    }
}

// A settings file kept elsewhere through a link (a folder of dotfiles) is changed where it
// is, the link kept; a read-only one is left alone and the save says why.
TEST(Settings, ASaveWritesThroughALinkAndLeavesAReadOnlyFileAlone) {
    std::string dir = testsupport::scratch_directory();
    fs::create_directories(dir + "/dotfiles");
    fs::create_directories(dir + "/config/snarlwyrm");
    std::string path = dir + "/config/snarlwyrm/settings.ini";
    testsupport::write_file(dir + "/dotfiles/snarlwyrm.ini", "# mine\nvolume = 30\n");
    fs::create_symlink("../../dotfiles/snarlwyrm.ini", path);
    std::string why;
    ASSERT_TRUE(machine::sdl::save_setting(path, "mouse_speed", "2", why)) << why;
    EXPECT_TRUE(fs::is_symlink(path));
    EXPECT_EQ(testsupport::read_file(dir + "/dotfiles/snarlwyrm.ini"),
              "# mine\nvolume = 30\nmouse_speed = 2\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir + "/dotfiles"), fs::directory_iterator{}),
              1);

    fs::permissions(dir + "/dotfiles/snarlwyrm.ini", fs::perms::owner_read);
    EXPECT_FALSE(machine::sdl::save_setting(path, "mouse_speed", "3", why));
    EXPECT_EQ(why, "Read-only file");
    EXPECT_EQ(testsupport::read_file(path), "# mine\nvolume = 30\nmouse_speed = 2\n");
    EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read);
    fs::permissions(dir + "/dotfiles/snarlwyrm.ini", fs::perms::owner_all);
    fs::remove_all(dir);
}

// Two games saving their settings at the same moments, as real processes on the real
// file, again and again: each keeps the other's change and every other line. (Through
// one fixed temporary name and without a lock, a save read a file another was writing
// and wrote back what it had: every other setting lost.)
TEST(Settings, TwoGamesSavingAtOnceKeepEachOthersChanges) {
    constexpr int saves = 100;
    std::string dir = testsupport::scratch_directory();
    std::string path = dir + "/settings.ini";
    std::string saver = std::string(SETTINGS_SAVER) + " '" + path + "' ";
    for (int trial = 0; trial < 4; ++trial) {
        SCOPED_TRACE(trial);
        testsupport::write_file(path, machine::sdl::default_settings_text());
        std::string both = "cd '" + dir + "' && " + saver + "volume " + std::to_string(saves) +
                           " & a=$! && " + saver + "window_size " + std::to_string(saves) +
                           " & b=$! && wait $a && wait $b";
        EXPECT_EQ(std::system(both.c_str()), 0);
        std::string expected = machine::sdl::with_setting(
            machine::sdl::with_setting(machine::sdl::default_settings_text(), "volume",
                                       std::to_string(saves)),
            "window_size", std::to_string(saves));
        EXPECT_EQ(testsupport::read_file(path), expected);
        EXPECT_EQ(std::distance(fs::directory_iterator(dir), fs::directory_iterator{}), 1)
            << "nothing left beside it";
    }
    fs::remove_all(dir);
}

// The machine's host as it is, but for its wait for another program, which counts the
// waits and, at the `until`th, lets go of what the test holds.
class CountingWaits final : public machine::host::Host {
  public:
    explicit CountingWaits(std::function<void()> let_go, int until)
        : let_go_(std::move(let_go)), until_(until) {}
    int waits = 0;
    void wait_for_other_program(int) override {
        if (++waits == until_) let_go_();
    }
    uint64_t clock_cycles() override { return inner_.clock_cycles(); }
    void wait_until(uint64_t c, bool w) override { inner_.wait_until(c, w); }
    uint64_t next_input_cycles() override { return inner_.next_input_cycles(); }
    void poll_input() override { inner_.poll_input(); }
    void retrace_started() override { inner_.retrace_started(); }
    void display_needed() override { inner_.display_needed(); }
    void video_mode_set(uint8_t m) override { inner_.video_mode_set(m); }
    void speaker_changed(uint64_t c, uint32_t d) override { inner_.speaker_changed(c, d); }
    void mouse_mode_changed(bool r) override { inner_.mouse_mode_changed(r); }
    void mouse_position_set(int x, int y) override { inner_.mouse_position_set(x, y); }
    bool shared_files_held(bool e, std::string& w) override { return inner_.shared_files_held(e, w); }
    bool shared_files_released(std::string& w) override { return inner_.shared_files_released(w); }

  private:
    machine::host::Host& inner_ = machine::host::playing_host();
    std::function<void()> let_go_;
    int until_;
};

// A save that finds another game's lock on the file, or another game ahead of it in the
// line for it, waits through the host (a window keeps drawing and answering meanwhile)
// and saves once it is let go.
TEST(Settings, ASaveWaitsForAnotherGameThroughTheHost) {
    namespace files = machine::core::host_files;
    std::string dir = testsupport::scratch_directory();
    std::string path = dir + "/settings.ini";
    testsupport::write_file(path, "volume = 30\n");
    struct Case {
        const char* held;
        bool line;
    };
    for (const Case& c : {Case{"the file's lock", false}, Case{"the line", true}}) {
        SCOPED_TRACE(c.held);
        files::Failure why;
        files::Line line;
        int handle = -1;
        if (c.line) {
            ASSERT_EQ(files::try_join_line(path, line), files::Locked::taken);
        } else {
            handle = files::open(path, files::Access::read, files::Links::follow, why);
            ASSERT_GE(handle, 0) << why.words;
            ASSERT_EQ(files::try_lock(handle, files::LockMode::exclusive), files::Locked::taken);
        }
        CountingWaits host([&] { c.line ? files::leave_line(line) : (void)files::close(handle); },
                           50);
        machine::host::use(host);
        std::string why_not;
        bool saved = machine::sdl::save_setting(path, "volume", c.line ? "40" : "50", why_not);
        machine::host::use(machine::host::playing_host());
        EXPECT_TRUE(saved) << why_not;
        EXPECT_EQ(host.waits, 50);
        EXPECT_EQ(testsupport::read_file(path), std::string("volume = ") + (c.line ? "40" : "50") + "\n");
    }
    fs::remove_all(dir);
}

} // namespace
