// The mouse driver's DOS semantics, the console's text and the DOS file rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "machine/console.h"
#include "machine/core/core.h"
#include "machine/core/dos_clock.h"
#include "machine/core/render.h"
#include "machine/dos.h"
#include "machine/headless/headless.h"
#include "machine/keyboard.h"
#include "machine/mouse.h"
#include "machine/testing.h"
#include "machine/video.h"
#include "tests/support/headless_run.h"

namespace {

machine::MouseRegisters call(uint16_t ax, uint16_t bx = 0, uint16_t cx = 0, uint16_t dx = 0) {
    machine::MouseRegisters r;
    r.ax = ax;
    r.bx = bx;
    r.cx = cx;
    r.dx = dx;
    machine::mouse_interrupt(r);
    return r;
}

class Devices : public ::testing::Test {
  protected:
    void SetUp() override { machine::testing::reset_machine(); }
};

TEST_F(Devices, ResetAnswersPresentCentredAndHidden) {
    auto r = call(0);
    EXPECT_EQ(r.ax, 0xFFFF);
    EXPECT_FALSE(machine::mouse_pointer_visible());
    r = call(3);
    EXPECT_EQ(r.cx, 320);
    EXPECT_EQ(r.dx, 100);
    call(1);
    EXPECT_TRUE(machine::mouse_pointer_visible());
    call(1); // the counter never rises above "shown"
    call(2);
    EXPECT_FALSE(machine::mouse_pointer_visible());
}

TEST_F(Devices, AButtonHeldThroughAResetIsStillHeld) {
    call(0);
    machine::testing::press_button(0, true);
    call(0);
    EXPECT_EQ(call(3).bx & 1, 1);
    EXPECT_EQ(call(5, 0).bx, 0); // the press records start again
}

TEST_F(Devices, NoDriverLeavesTheRegistersAlone) {
    machine::testing::set_probe("mouse", 0);
    EXPECT_EQ(call(0).ax, 0);
}

TEST_F(Devices, PositionsAreHalfPixelsAndClampToTheRanges) {
    call(0);
    machine::testing::move_mouse(319, 199);
    auto r = call(3);
    EXPECT_EQ(r.cx, 638);
    EXPECT_EQ(r.dx, 199);
    call(7, 0, 0, 624);
    call(8, 0, 144, 192);
    r = call(3);
    EXPECT_EQ(r.cx, 624);
    EXPECT_EQ(r.dx, 192);
    call(4, 0, 1000, 10);
    r = call(3);
    EXPECT_EQ(r.cx, 624);
    EXPECT_EQ(r.dx, 144);
}

TEST_F(Devices, TheDriverTellsTheHostWhereItPlacesItsPointer) {
    auto& s = machine::headless::state();
    call(0); // a reset centres it
    EXPECT_EQ(s.pointer_placements, 1);
    EXPECT_EQ(s.placed_x, 160);
    EXPECT_EQ(s.placed_y, 100);
    call(4, 0, 101, 50); // half pixels across
    EXPECT_EQ(s.pointer_placements, 2);
    EXPECT_EQ(s.placed_x, 50);
    EXPECT_EQ(s.placed_y, 50);
    call(7, 0, 0, 624);
    call(8, 0, 144, 192);
    call(4, 0, 1000, 10); // where the ranges hold it
    EXPECT_EQ(s.placed_x, 312);
    EXPECT_EQ(s.placed_y, 144);
    int placements = s.pointer_placements;
    call(1);
    call(2);
    call(3);
    machine::testing::move_mouse(10, 10); // the hand's motion is not the driver's placing
    call(3);
    EXPECT_EQ(s.pointer_placements, placements);
}

TEST_F(Devices, PressRecordsKeepTheLastPressAndClearTheirCount) {
    call(0);
    machine::testing::move_mouse(100, 50);
    machine::testing::press_button(0, true);
    machine::testing::move_mouse(120, 60);
    machine::testing::press_button(0, false);
    auto r = call(5, 0);
    EXPECT_EQ(r.ax & 1, 0); // let go again before the call
    EXPECT_EQ(r.bx, 1);     // but counted
    EXPECT_EQ(r.cx, 200);   // where it was pressed
    EXPECT_EQ(r.dx, 50);
    r = call(5, 0);
    EXPECT_EQ(r.bx, 0);
    EXPECT_EQ(call(5, 1).bx, 0); // the right button has its own record
}

TEST_F(Devices, ConsoleWritesCellsInTheCurrentColours) {
    machine::bios_set_video_mode(machine::mode_text_40);
    machine::console_text_colour(132);
    machine::console_text_background(15); // shown as light grey: backgrounds are 0..7
    machine::console_goto(5, 3);
    machine::console_write("Hi\n!", 4);
    const machine::TextCell* cells = machine::console_cells();
    EXPECT_EQ(machine::console_columns(), 40);
    EXPECT_EQ(cells[2 * 40 + 4].character, 'H');
    EXPECT_EQ(cells[2 * 40 + 4].attribute, 0x70 | 0x84);
    EXPECT_EQ(cells[3 * 40 + 0].character, '!');
    EXPECT_EQ(machine::console_row(), 4);
    EXPECT_EQ(machine::console_column(), 2);
}

TEST_F(Devices, ConsoleInGraphicsDrawsGlyphsAndKeepsTheGrid) {
    machine::bios_set_video_mode(machine::mode_vga_256);
    machine::console_text_colour(14);
    machine::console_goto(34, 1);
    machine::console_write("L", 1);
    int lit = 0;
    for (int y = 0; y < 8; ++y)
        for (int x = 264; x < 272; ++x)
            lit += machine::vga_memory()[y * 320 + x] == 14;
    EXPECT_GT(lit, 8);
    EXPECT_EQ(machine::core::text_dump().substr(33, 1), "L");
}

TEST_F(Devices, TerminalTextKeepsTheRowsAboveTheCursor) {
    machine::bios_set_video_mode(machine::mode_text_80);
    machine::console_goto(3, 1);
    machine::console_write("top", 3);
    machine::console_goto(1, 3);
    EXPECT_EQ(machine::core::terminal_text(false), "  top\n\n");
}

// The names in a directory, in order.
std::vector<std::string> names_in(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(Devices, FilesAreOnlyThoseOfTheCurrentDirectory) {
    std::string dir = testsupport::scratch_directory();
    auto old = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    EXPECT_EQ(machine::dos_open("../x.dat", machine::OpenMode::create_new), -1);
    EXPECT_EQ(machine::dos_open("/tmp/x.dat", machine::OpenMode::create_new), -1);
    EXPECT_EQ(machine::dos_create_replacement("../x.dat"), -1);
    std::filesystem::create_directory("adir");
    EXPECT_EQ(machine::dos_open("adir", machine::OpenMode::read), -1);
    EXPECT_EQ(machine::dos_open("adir", machine::OpenMode::write), -1);
    EXPECT_EQ(machine::dos_create_replacement("adir"), -1);

    int h = machine::dos_open("a.dat", machine::OpenMode::create_new);
    ASSERT_GE(h, 0);
    EXPECT_EQ(machine::dos_write(h, "abcdef", 6), 6);
    EXPECT_TRUE(machine::dos_close(h));
    EXPECT_EQ(machine::dos_open("a.dat", machine::OpenMode::create_new), -1) << "taken";
    // Written over from the start, the rest kept until it is cut.
    h = machine::dos_open("a.dat", machine::OpenMode::write);
    ASSERT_GE(h, 0);
    EXPECT_EQ(machine::dos_write(h, "XY", 2), 2);
    EXPECT_EQ(testsupport::read_file(dir + "/a.dat"), "XYcdef");
    EXPECT_TRUE(machine::dos_truncate(h));
    EXPECT_TRUE(machine::dos_close(h));
    EXPECT_EQ(testsupport::read_file(dir + "/a.dat"), "XY");

    // A read-only file is neither opened for writing nor replaced, whoever asks.
    std::filesystem::permissions(dir + "/a.dat", std::filesystem::perms::owner_read |
                                                     std::filesystem::perms::group_read);
    EXPECT_EQ(machine::dos_open("a.dat", machine::OpenMode::write), -1);
    EXPECT_EQ(machine::dos_create_replacement("a.dat"), -1);
    h = machine::dos_open("a.dat", machine::OpenMode::read);
    EXPECT_GE(h, 0);
    machine::dos_close(h);
    EXPECT_EQ(testsupport::read_file(dir + "/a.dat"), "XY");
    std::filesystem::current_path(old);
    std::filesystem::remove_all(dir);
}

TEST_F(Devices, AReplacementTakesTheFilesPlaceWholeOrGoes) {
    std::string dir = testsupport::scratch_directory();
    auto old = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    testsupport::write_file(dir + "/a.dat", "old");

    // Closed without taking the place: it goes, and the old file stays.
    int h = machine::dos_create_replacement("a.dat");
    ASSERT_GE(h, 0);
    EXPECT_EQ(names_in(dir).size(), 2u) << "a file of its own beside the old one";
    EXPECT_EQ(machine::dos_write(h, "new", 3), 3);
    EXPECT_TRUE(machine::dos_close(h));
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"a.dat"});
    EXPECT_EQ(testsupport::read_file(dir + "/a.dat"), "old");

    h = machine::dos_create_replacement("a.dat");
    ASSERT_GE(h, 0);
    EXPECT_EQ(machine::dos_write(h, "new", 3), 3);
    EXPECT_TRUE(machine::dos_replace_with(h));
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"a.dat"});
    EXPECT_EQ(testsupport::read_file(dir + "/a.dat"), "new");
    EXPECT_FALSE(machine::dos_replace_with(h)) << "the handle is closed";

    // Two at once never share a name; a missing file is made the same way.
    int first = machine::dos_create_replacement("b.dat");
    int second = machine::dos_create_replacement("b.dat");
    ASSERT_GE(first, 0);
    ASSERT_GE(second, 0);
    EXPECT_EQ(names_in(dir).size(), 3u);
    EXPECT_EQ(machine::dos_write(second, "2", 1), 1);
    EXPECT_TRUE(machine::dos_replace_with(second));
    EXPECT_TRUE(machine::dos_close(first));
    EXPECT_EQ(names_in(dir), (std::vector<std::string>{"a.dat", "b.dat"}));
    EXPECT_EQ(testsupport::read_file(dir + "/b.dat"), "2");
    std::filesystem::current_path(old);
    std::filesystem::remove_all(dir);
}

// A new name whose folder cannot be brought to the disk may not survive a crash: that is
// reported, not taken for a whole save.
TEST_F(Devices, AReplacementWhoseFolderCannotBeSyncedIsReported) {
    std::string dir = testsupport::scratch_directory();
    auto old = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    testsupport::write_file(dir + "/a.dat", "old");
    int h = machine::dos_create_replacement("a.dat");
    ASSERT_GE(h, 0);
    EXPECT_EQ(machine::dos_write(h, "new", 3), 3);
    machine::testing::fail_next_folder_sync();
    EXPECT_FALSE(machine::dos_replace_with(h)) << "the folder was not synced";
    EXPECT_EQ(testsupport::read_file(dir + "/a.dat"), "new") << "the new file is in place";
    h = machine::dos_create_replacement("a.dat");
    ASSERT_GE(h, 0);
    EXPECT_TRUE(machine::dos_replace_with(h)) << "only that one sync failed";
    std::filesystem::current_path(old);
    std::filesystem::remove_all(dir);
}

TEST_F(Devices, TheCalendarStartsAtTheRunnersDateAndRuns) {
    auto d = machine::dos_get_date();
    EXPECT_EQ(d.year, 1991);
    EXPECT_EQ(d.month, 3);
    EXPECT_EQ(d.day, 7);
    uint32_t t = machine::dos_time_seconds();
    machine::testing::advance_ms(1500 * 1000.0);
    EXPECT_EQ(machine::dos_time_seconds(), t + 1500);
    machine::core::set_calendar_start(978307199 - 1500); // a second before 2001
    EXPECT_EQ(machine::dos_get_date().year, 2000);
    EXPECT_EQ(machine::dos_get_date().day, 31);
    machine::testing::advance_ms(1000);
    EXPECT_EQ(machine::dos_get_date().year, 2001);
    EXPECT_EQ(machine::dos_get_date().month, 1);
}

// The window's calendar runs on the computer's clock, in UTC seconds; DOS's date is the
// day in the player's time zone. Zones given as rules, which need no zone files.
TEST_F(Devices, TheWindowsCalendarGivesTheDayOfThePlayersZone) {
    const char* was = std::getenv("TZ");
    std::string previous = was ? was : "";
    const struct {
        const char* zone;
        int64_t utc;
        int year, month, day;
    } cases[] = {
        {"UTC0", 1709269200, 2024, 3, 1},                   // 2024-03-01 05:00 UTC
        {"HST10", 1709269200, 2024, 2, 29},                 // ten hours west: 19:00 the day before
        {"LINT-14", 1709204400, 2024, 3, 1},                // 02-29 11:00 UTC, 01:00 the next day
        {"PST8PDT,M3.2.0,M11.1.0", 1720069200, 2024, 7, 3}, // summer time: 22:00 the day before
    };
    machine::core::set_calendar_local(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zone);
        setenv("TZ", c.zone, 1);
        machine::core::set_calendar_start(c.utc);
        machine::DosDate d = machine::dos_get_date();
        EXPECT_EQ(d.year, c.year);
        EXPECT_EQ(d.month, c.month);
        EXPECT_EQ(d.day, c.day);
    }
    // The headless runner's date is the day as given, whatever the zone.
    machine::core::set_calendar_local(false);
    machine::core::set_calendar_start(1709269200);
    EXPECT_EQ(machine::dos_get_date().day, 1);
    if (was)
        setenv("TZ", previous.c_str(), 1);
    else
        unsetenv("TZ");
}

TEST_F(Devices, ExtendedKeysArriveAsZeroThenTheScanCode) {
    machine::testing::type_extended(machine::scan_up);
    machine::testing::type_key('s');
    EXPECT_EQ(machine::keyboard_read(), 0);
    EXPECT_EQ(machine::keyboard_read(), machine::scan_up);
    EXPECT_EQ(machine::keyboard_read(), 's');
    EXPECT_FALSE(machine::keyboard_key_waiting());
}

// The buffer holds 15 keys, as the PC's does; an extended key is one key, and a key that
// does not fit is dropped whole, never split.
TEST_F(Devices, TheKeyBufferHoldsFifteenWholeKeys) {
    using namespace std::string_literals;
    struct Case {
        const char* what;
        std::string typed; // "\0" and the next byte: one extended key
        std::string read;  // every byte the console then hands over
    };
    const std::string fourteen(14, 'a'), fifteen(15, 'a');
    const Case cases[] = {
        {"fifteen letters and one more", fifteen + "z", fifteen},
        {"an extended key as the fifteenth", fourteen + "\0H"s + "P", fourteen + "\0H"s},
        {"an extended key that does not fit", fifteen + "\0H"s + "P", fifteen},
        {"sixty-three letters, Up and P", std::string(63, 'a') + "\0H"s + "P", fifteen},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        machine::testing::reset_machine();
        for (size_t i = 0; i < c.typed.size(); ++i) {
            if (c.typed[i] == 0)
                machine::testing::type_extended(uint8_t(c.typed[++i]));
            else
                machine::testing::type_key(uint8_t(c.typed[i]));
        }
        std::string read;
        while (machine::keyboard_key_waiting())
            read += char(machine::keyboard_read());
        EXPECT_EQ(read, c.read);
    }
}

TEST_F(Devices, AnExtendedKeyHalfReadStillWaitsAndLeavesRoom) {
    machine::testing::type_extended(machine::scan_down);
    for (int i = 0; i < 14; ++i)
        machine::testing::type_key('a');
    EXPECT_EQ(machine::keyboard_read(), 0);
    EXPECT_TRUE(machine::keyboard_key_waiting()) << "its scan code is still waiting";
    machine::testing::type_key('b'); // the key has left the buffer: one more fits
    EXPECT_EQ(machine::keyboard_read(), machine::scan_down);
    std::string rest;
    while (machine::keyboard_key_waiting())
        rest += char(machine::keyboard_read());
    EXPECT_EQ(rest, std::string(14, 'a') + "b");

    machine::testing::type_extended(machine::scan_up);
    EXPECT_EQ(machine::keyboard_read(), 0);
    machine::keyboard_discard(); // the whole key goes
    EXPECT_FALSE(machine::keyboard_key_waiting());
}

} // namespace

namespace {

// Motions told as one in a recording must leave the driver where the motions one by one
// left it: the sum is exact unless a range was reached, or a fraction of a unit carried
// across a change of sign was lost on the way.
TEST_F(Devices, MotionsCanBeToldAsOneOnlyWhereTheirSumEndsTheSame) {
    namespace core = machine::core;
    struct Case {
        const char* name;
        bool play; // play's ratios (4 and 8) and ranges; else the driver's defaults
        std::vector<std::pair<int, int>> motions;
        bool one;
    } cases[] = {
        {"within the field", true, {{6, 0}, {12, -3}, {-4, 2}}, true},
        {"against the right edge and back", true, {{300, 0}, {-50, 0}}, false},
        {"up to the edge only", true, {{150, 0}, {4, 0}}, true},
        {"fractions of one sign", false, {{1, 1}, {1, 1}, {3, 3}}, true},
        {"a fraction lost across a change of sign", false, {{0, -3}, {0, 2}}, false},
    };
    for (const Case& c : cases) {
        machine::testing::reset_machine();
        if (c.play) {
            call(0x07, 0, 0, 624);
            call(0x08, 0, 144, 192);
            call(0x04, 0, 316, 192);
            call(0x0F, 0, 4, 8);
        }
        core::MouseMotionState before = core::mouse_motion_state();
        int sx = 0, sy = 0;
        for (auto [dx, dy] : c.motions) {
            core::mouse_relative(dx, dy);
            sx += dx;
            sy += dy;
        }
        EXPECT_EQ(core::mouse_motion_from(before, sx, sy) == core::mouse_motion_state(), c.one)
            << c.name;
        // And the state one motion leaves is the driver's own.
        machine::testing::reset_machine();
        core::MouseMotionState start = core::mouse_motion_state();
        core::mouse_relative(c.motions[0].first, c.motions[0].second);
        EXPECT_TRUE(core::mouse_motion_from(start, c.motions[0].first, c.motions[0].second) ==
                    core::mouse_motion_state())
            << c.name;
    }
}

// The frame hash changes with what is shown, and only with that.
TEST_F(Devices, TheScreenHashFollowsWhatTheDisplayShows) {
    namespace core = machine::core;
    machine::bios_set_video_mode(machine::mode_vga_256);
    machine::testing::advance_ms(20); // a retrace latches the frame
    uint64_t blank = core::screen_hash();
    machine::vga_memory()[1000] = 7;
    EXPECT_EQ(core::screen_hash(), blank) << "drawn, not yet shown";
    machine::testing::advance_ms(15);
    uint64_t drawn = core::screen_hash();
    EXPECT_NE(drawn, blank);
    uint8_t grey[3] = {30, 30, 30};
    machine::bios_set_dac_block(7, 1, grey);
    machine::testing::advance_ms(15);
    uint64_t recoloured = core::screen_hash();
    EXPECT_NE(recoloured, drawn);
    call(0x04, 0, 100, 50); // the pointer moves while hidden: nothing shows
    EXPECT_EQ(core::screen_hash(), recoloured);
    call(0x01);
    uint64_t pointer = core::screen_hash();
    EXPECT_NE(pointer, recoloured);
    call(0x04, 0, 102, 50);
    EXPECT_NE(core::screen_hash(), pointer);
    call(0x02);
    machine::bios_display_refresh(false);
    machine::testing::advance_ms(15);
    uint64_t off = core::screen_hash();
    machine::vga_memory()[2000] = 9;
    machine::testing::advance_ms(15);
    EXPECT_EQ(core::screen_hash(), off) << "a blank display shows no change";
    machine::bios_set_video_mode(machine::mode_text_80);
    uint64_t text = core::screen_hash();
    machine::console_write("A", 1);
    EXPECT_NE(core::screen_hash(), text);
}

} // namespace
