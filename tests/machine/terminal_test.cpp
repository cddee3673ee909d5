// What reaches the terminal: on a terminal each writer's text, and the closing notice,
// begins on a fresh line and the notice never wraps; off a terminal the bytes pass as
// they are.
#include "machine/core/terminal.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/console.h"
#include "machine/core/render.h"
#include "machine/testing.h"
#include "machine/video.h"
#include "shell/main_flow.h"

namespace {

using machine::core::TerminalLine;
using machine::core::TerminalSession;

TEST(TerminalLine, OnlyWhatTakesRoomBeginsALine) {
    struct Case {
        std::vector<std::string> writes;
        int column;
    } cases[] = {
        {{"abc"}, 3},
        {{"abc\n"}, 0},
        {{"abc\r"}, 0},
        {{"\x1b[0;1;37;44m"}, 0},         // colours take no room
        {{"\x1b", "[0;37;47m", "ab"}, 2}, // nor when split between writes
        {{"\xe2\x96\x88\xc3\xa9"}, 2},    // UTF-8: a column a character
        {{"a\t"}, 8},
        {{"ab\b\b\b"}, 0},
        {{"\x07"}, 0}, // a bell
    };
    for (const auto& c : cases) {
        TerminalLine line;
        for (const auto& w : c.writes)
            line.wrote(w);
        EXPECT_EQ(line.column(), c.column) << ::testing::PrintToString(c.writes);
    }
}

// A session whose streams are captured: "1:" and "2:" before each stream's bytes.
struct Captured {
    std::string bytes;
    TerminalSession session(bool out_terminal, bool error_terminal, bool same) {
        return TerminalSession(out_terminal, error_terminal, same,
                               [this](int stream, std::string_view b) {
                                   bytes += std::to_string(stream) + ":" + std::string(b) + "|";
                               });
    }
};

constexpr char reading[] = "\nReading data from SNARL14.PIC ...";
constexpr char data_error[] = "Error: Unable to create data file \"snarl.dat\".";

TEST(TerminalSession, OnATerminalEachTextStartsOnAFreshLine) {
    struct Case {
        const char* name;
        bool out, err, same;
        const char* expected;
    } cases[] = {
        // One terminal for both: the error ends the loading line; the end ends the error's.
        {"shared", true, true, true,
         "1:\nReading data from SNARL14.PIC ...|2:\n|2:Error: Unable to create data file "
         "\"snarl.dat\".|2:\n|"},
        // Off a terminal nothing is added.
        {"pipes", false, false, false,
         "1:\nReading data from SNARL14.PIC ...|2:Error: Unable to create data file "
         "\"snarl.dat\".|"},
        // Standard error redirected: its bytes stay as they are; the terminal's line is
        // ended at the end.
        {"error to a file", true, false, false,
         "1:\nReading data from SNARL14.PIC ...|2:Error: Unable to create data file "
         "\"snarl.dat\".|1:\n|"},
        // Two terminals: each has a line of its own.
        {"two terminals", true, true, false,
         "1:\nReading data from SNARL14.PIC ...|2:Error: Unable to create data file "
         "\"snarl.dat\".|1:\n|2:\n|"},
    };
    for (const auto& c : cases) {
        Captured cap;
        TerminalSession t = cap.session(c.out, c.err, c.same);
        t.write(1, reading);
        t.write(2, data_error);
        t.finish();
        EXPECT_EQ(cap.bytes, c.expected) << c.name;
    }
}

TEST(TerminalSession, AMessageWithItsOwnLineBreakOrTheSameWritersLineIsLeftAlone) {
    Captured cap;
    TerminalSession t = cap.session(true, true, true);
    t.write(1, reading);
    t.write(1, "\nError opening SNARL14.PIC\n"); // the loading line's own continuation
    t.write(2, "snarlwyrm: no display");         // at a line's start
    t.write(2, " to open a window on\n");        // the same writer goes on
    t.write(1, reading);
    t.write(2, "\nError allocating a user counter in new_counter()");
    t.finish();
    EXPECT_EQ(cap.bytes, "1:\nReading data from SNARL14.PIC ...|1:\nError opening SNARL14.PIC\n|"
                         "2:snarlwyrm: no display|2: to open a window on\n|"
                         "1:\nReading data from SNARL14.PIC ...|"
                         "2:\nError allocating a user counter in new_counter()|2:\n|");
}

// An argument (from the command line, or a recording's) quoted by the game cannot drive
// the terminal: a control byte it would obey is shown as \xHH there. Line breaks, tabs,
// backspaces and the bell keep their meaning; a pipe or a file gets the bytes as they are.
TEST(TerminalSession, ControlBytesAreShownEscapedOnATerminal) {
    const std::string quoted = "\nUnknown argument: \"\x1b]2;owned\a\x1b[2J\x9b\x7f\"\n\tb\b\r";
    struct Case {
        bool terminal;
        std::string expected;
    } cases[] = {
        {true, "1:\nUnknown argument: \"\\x1B]2;owned\a\\x1B[2J\x9b\\x7F\"\n\tb\b\r|"},
        {false, "1:" + quoted + "|"},
    };
    for (const Case& c : cases) {
        Captured cap;
        TerminalSession t = cap.session(c.terminal, c.terminal, c.terminal);
        t.write(1, quoted);
        EXPECT_EQ(cap.bytes, c.expected) << c.terminal;
    }
}

TEST(TerminalSession, TheNoticeStartsOnALineOfItsOwnOnlyOnATerminal) {
    for (bool terminal : {true, false}) {
        Captured cap;
        TerminalSession t = cap.session(terminal, terminal, terminal);
        t.write(1, reading);
        t.notice("band\n");
        t.finish(); // the notice ended its own line
        EXPECT_EQ(cap.bytes, terminal ? "1:\nReading data from SNARL14.PIC ...|1:\n|1:band\n|"
                                      : "1:\nReading data from SNARL14.PIC ...|1:band\n|")
            << terminal;
    }
    Captured cap; // already at a line's start: nothing added
    TerminalSession t = cap.session(true, true, true);
    t.write(1, "done\n");
    t.notice("band\n");
    EXPECT_EQ(cap.bytes, "1:done\n|1:band\n|");
}

// The columns a terminal shows for each line of ANSI text.
std::vector<int> visible_widths(const std::string& text) {
    std::vector<int> widths;
    TerminalLine line;
    int longest = 0;
    for (char c : text) {
        if (c == '\n') {
            widths.push_back(longest);
            longest = 0;
        }
        line.wrote(std::string(1, c));
        longest = std::max(longest, line.column());
    }
    return widths;
}

TEST(TerminalText, TheNoticeFillsTheScreensWidthOrTheTerminalsIfNarrower) {
    machine::testing::reset_machine();
    machine::bios_set_video_mode(machine::mode_text_80);
    closing_screen();
    for (int width : {80, 132, 60}) {
        std::vector<int> widths = visible_widths(machine::core::terminal_text(true, width));
        ASSERT_EQ(widths.size(), 11u) << width; // rows 1 to 11: the cursor is on row 12
        for (int w : widths)
            EXPECT_EQ(w, std::min(width, 80)) << width;
    }
}

} // namespace
