// The closing notice's cells: the grey band, the title's colours and span, the cursor.
#include <gtest/gtest.h>

#include "machine/console.h"
#include "machine/core/render.h"
#include "machine/dos.h"
#include "machine/testing.h"
#include "machine/video.h"
#include "platform/video.h"
#include "shell/main_flow.h"

namespace {

TEST(ClosingScreen, BandTitleAndCursor) {
    machine::testing::reset_machine();
    machine::bios_set_video_mode(machine::mode_text_80);
    closing_screen();
    const machine::TextCell* cells = machine::console_cells();
    // Columns and rows count from 1 as on the text screen, while the cell array counts from 0:
    // at(80, 25) reads index 24 * 80 + 79 = 1999, the last of the 2000 cells.
    auto at = [&](int column, int row) { return cells[(row - 1) * 80 + (column - 1)]; };
    for (int row = 1; row <= 10; ++row) {
        // The high four bits of an attribute hold the background, so the shift checks for light
        // grey whatever the text colour is.
        EXPECT_EQ(at(1, row).attribute >> 4, 7) << row;
        EXPECT_EQ(at(80, row).attribute >> 4, 7) << row;
    }
    for (int row = 11; row <= 25; ++row)
        EXPECT_EQ(at(1, row).attribute, 0x07) << row;
    // Columns 31 to 47 are the 17 cells of the spaced-out title, white on blue. Columns 30 and 48
    // below must be grey again, which pins both ends.
    for (int column = 31; column <= 47; ++column)
        EXPECT_EQ(at(column, 2).attribute, 0x1F);
    EXPECT_EQ(at(30, 2).attribute >> 4, 7);
    EXPECT_EQ(at(48, 2).attribute >> 4, 7);
    EXPECT_EQ(at(28, 3).attribute, 0x78); // dark grey on light grey
    EXPECT_EQ(at(5, 5).attribute, 0x75);  // magenta
    EXPECT_EQ(at(10, 7).attribute, 0x71); // blue
    EXPECT_EQ(machine::console_column(), 1);
    EXPECT_EQ(machine::console_row(), 12);
    EXPECT_TRUE(machine::vga_display_on());
}

} // namespace

namespace {

TEST(MainFlowInProcess, WithoutItsFrameBuffersTheGameEndsBeforeDoingAnything) {
    machine::testing::reset_machine();
    uint8_t* background = background_buffer;
    background_buffer = nullptr;
    char name[] = "snarlwyrm";
    char* argv[] = {name, nullptr};
    // Neither exit status used here, so a main_flow that returns without throwing ProgramExit also
    // fails the check below.
    int status = -1;
    try {
        main_flow(1, argv);
    } catch (const machine::ProgramExit& e) {
        status = e.status;
    }
    background_buffer = background;
    EXPECT_EQ(status, 1);
    // Nothing else ran: no report on the text screen, no mode set.
    EXPECT_EQ(machine::core::text_dump().find_first_not_of(" \n"), std::string::npos);
    EXPECT_EQ(machine::bios_video_mode(), machine::mode_text_80);
}

} // namespace
