// The settings file: every key read, each kind of bad line reported with its file and
// line and the default kept, the file written with its comments the first time, a key
// changed in place, a missing or unreadable file.
#include "machine/sdl/settings_file.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>
#include <vector>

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
                       "window_size = 1280x960",
                       problems);
    EXPECT_TRUE(problems.empty()) << problems.front();
    EXPECT_DOUBLE_EQ(s.mouse_speed, 0.35);
    EXPECT_DOUBLE_EQ(s.pad_speed, 0.5);
    EXPECT_DOUBLE_EQ(s.pad_dead_zone, 0);
    EXPECT_EQ(s.volume, 40);
    EXPECT_TRUE(s.fullscreen);
    EXPECT_EQ(s.window_width, 1280);
    EXPECT_EQ(s.window_height, 960);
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
        {"pad_dead_zone = nan",
         "pad_dead_zone: \"nan\" is not a number from 0 to 0.9; using 0.2"},
        {"pad_speed = 1.5", "pad_speed: \"1.5\" is not a number from 0.1 to 1; using 1"},
        {"pad_dead_zone = -0.1",
         "pad_dead_zone: \"-0.1\" is not a number from 0 to 0.9; using 0.2"},
        {"volume = 50.5", "volume: \"50.5\" is not a whole number from 0 to 100; using 100"},
        {"volume = 101", "volume: \"101\" is not a whole number from 0 to 100; using 100"},
        {"fullscreen = maybe", "fullscreen: \"maybe\" is not yes or no; using no"},
        {"window_size = 200x100",
         "window_size: \"200x100\" is not auto or WIDTHxHEIGHT, at least 320x240; using auto"},
        {"window_size = 1280", "window_size: \"1280\" is not auto or WIDTHxHEIGHT, at least "
                               "320x240; using auto"},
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
                            "volume = 100\n", "fullscreen = no\n", "window_size = auto\n"})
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

    ASSERT_TRUE(machine::sdl::save_setting(path, "volume", "35"));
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
        EXPECT_FALSE(machine::sdl::save_setting(path, "volume", "50"));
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

} // namespace
