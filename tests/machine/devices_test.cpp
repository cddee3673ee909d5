// The mouse driver's DOS semantics, the console's text and the DOS file rules.
#include <gtest/gtest.h>

#include <filesystem>

#include "machine/console.h"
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

TEST_F(Devices, FilesAreOnlyThoseOfTheCurrentDirectory) {
    std::string dir = testsupport::scratch_directory();
    auto old = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    EXPECT_EQ(machine::dos_open("../x.dat", machine::OpenMode::create), -1);
    EXPECT_EQ(machine::dos_open("/tmp/x.dat", machine::OpenMode::create), -1);
    std::filesystem::create_directory("adir");
    EXPECT_EQ(machine::dos_open("adir", machine::OpenMode::read), -1);
    int h = machine::dos_open("a.tmp", machine::OpenMode::create);
    ASSERT_GE(h, 0);
    EXPECT_EQ(machine::dos_write(h, "abc", 3), 3);
    EXPECT_TRUE(machine::dos_close(h));
    EXPECT_TRUE(machine::dos_replace_file("a.tmp", "a.dat"));
    h = machine::dos_open("a.dat", machine::OpenMode::read);
    ASSERT_GE(h, 0);
    EXPECT_EQ(machine::dos_seek(h, 0, machine::SeekFrom::end), 3);
    machine::dos_close(h);
    testsupport::write_file(dir + "/b.tmp", "new");
    std::filesystem::permissions(dir + "/a.dat", std::filesystem::perms::owner_read |
                                                     std::filesystem::perms::group_read);
    EXPECT_FALSE(machine::dos_replace_file("b.tmp", "a.dat"));
    EXPECT_EQ(testsupport::read_file(dir + "/a.dat"), "abc");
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

TEST_F(Devices, ExtendedKeysArriveAsZeroThenTheScanCode) {
    machine::testing::type_extended(machine::scan_up);
    machine::testing::type_key('s');
    EXPECT_EQ(machine::keyboard_read(), 0);
    EXPECT_EQ(machine::keyboard_read(), machine::scan_up);
    EXPECT_EQ(machine::keyboard_read(), 's');
    EXPECT_FALSE(machine::keyboard_key_waiting());
}

} // namespace
