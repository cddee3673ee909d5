// The screenshot key's files: numbered after the highest shot there, never written
// over, and the same picture the runner's `shot` writes.
#include "machine/core/screenshot.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "machine/core/png.h"
#include "machine/mouse.h"
#include "machine/testing.h"
#include "machine/timer.h"
#include "machine/video.h"
#include "tests/records/records_support.h"
#include "tests/support/headless_run.h"

namespace {

using machine::core::next_shot_number;
using machine::core::shot_file_name;

TEST(Screenshots, NamesHaveFourDigitsAtLeast) {
    EXPECT_EQ(shot_file_name(1), "snarlwyrm-0001.png");
    EXPECT_EQ(shot_file_name(42), "snarlwyrm-0042.png");
    EXPECT_EQ(shot_file_name(12345), "snarlwyrm-12345.png");
}

TEST(Screenshots, TheNextNumberFollowsTheHighestShot) {
    struct Case {
        std::vector<std::string> names;
        unsigned next;
    } cases[] = {
        {{}, 1},
        {{".", "..", "snarl.dat", "SNARL14.PIC"}, 1},
        {{"snarlwyrm-0001.png"}, 2},
        {{"snarlwyrm-0007.png", "snarlwyrm-0002.png"}, 8}, // a gap is not filled again
        {{"snarlwyrm-9999.png"}, 10000},
        {{"snarlwyrm-12345.png"}, 12346},
        // Other files that look alike are not shots.
        {{"snarlwyrm-0005.PNG", "snarlwyrm-05a.png", "snarlwyrm-.png", "xsnarlwyrm-0006.png",
          "snarlwyrm-0007.png~", "snarlwyrm-0008.png.bak", "snarlwyrm-+9.png",
          "snarlwyrm-1234567890.png"},
         1},
        {{"snarlwyrm-999999999.png"}, 0}, // nothing after the last
    };
    for (const auto& c : cases)
        EXPECT_EQ(next_shot_number(c.names), c.next) << ::testing::PrintToString(c.names);
}

TEST(Screenshots, ANewFileEachTimeAndNothingWrittenOverOrThrough) {
    records_test::ScratchDirectory dir;
    machine::testing::reset_machine();
    machine::bios_set_video_mode(machine::mode_vga_256);
    machine::vga_memory()[100 * 320 + 160] = 15;
    machine::MouseRegisters show{1};
    machine::mouse_interrupt(show);
    machine::testing::advance_ms(20); // a retrace shows it
    testsupport::write_file(dir.file("snarlwyrm-0001.png"), "the player's own");
    std::string elsewhere = testsupport::scratch_directory() + "/target";
    std::filesystem::create_symlink(elsewhere, dir.file("snarlwyrm-0002.png"));

    EXPECT_EQ(machine::core::save_numbered_shot(), "snarlwyrm-0003.png");
    EXPECT_EQ(machine::core::save_numbered_shot(), "snarlwyrm-0004.png");
    EXPECT_EQ(testsupport::read_file(dir.file("snarlwyrm-0001.png")), "the player's own");
    EXPECT_FALSE(std::filesystem::exists(elsewhere));
    // The picture is the one the runner's shot takes of the same screen.
    ASSERT_TRUE(machine::core::write_screen_png(dir.file("shot.png")));
    std::string shot = testsupport::read_file(dir.file("shot.png"));
    EXPECT_GT(shot.size(), 100u);
    EXPECT_EQ(testsupport::read_file(dir.file("snarlwyrm-0003.png")), shot);
}

} // namespace
