// The program as a player starts it: the argument, the requirements report, the picture
// file's failures, and the way out through the closing notice.
#include <gtest/gtest.h>

#include "tests/support/headless_run.h"

namespace {

using testsupport::run_headless;
using testsupport::RunOptions;

const std::string quit_at_once = "@200 key esc\n";

TEST(MainFlow, AnyOtherFirstArgumentIsRefused) {
    // The option must match exactly: another case, a missing dash, a trailing space or an empty
    // string is refused. The empty one still counts as an argument and is echoed as a pair of
    // quotes with nothing between them.
    for (std::string arg : {"-NOTEST", "notest", "-notest ", "", "--help"}) {
        RunOptions o;
        o.game_args = {arg};
        auto run = run_headless(o);
        EXPECT_EQ(run.status, 1) << arg;
        EXPECT_EQ(run.out, "\nUnknown argument: \"" + arg + "\"\n") << arg;
        EXPECT_FALSE(run.exists("snarl.dat")) << "nothing else is done";
    }
}

TEST(MainFlow, AnArgumentIsPrintedAsDataNeverAsAFormat) {
    RunOptions o;
    // Used as a printf format, these would fetch arguments nobody passed, and %n would write
    // through one. The expected output has them back character for character.
    o.game_args = {"%s%n%x"};
    auto run = run_headless(o);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "\nUnknown argument: \"%s%n%x\"\n");
}

TEST(MainFlow, NotestSkipsTheReportAndIgnoresFurtherArguments) {
    RunOptions o;
    o.game_args = {"-notest", "whatever"};
    o.script = quit_at_once;
    auto run = run_headless(o);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.find("Processor"), std::string::npos);
    // rfind with position 0 can match only at the very start, so a result of 0 means the output
    // begins with this text. What follows it, such as the closing notice, is left open.
    EXPECT_EQ(run.out.rfind("\nReading data from SNARL14.PIC ...", 0), 0u);
    EXPECT_TRUE(run.exists("snarl.dat"));
}

TEST(MainFlow, APassingMachineIsReportedThenThePictureLoads) {
    RunOptions o;
    o.script = quit_at_once;
    auto run = run_headless(o);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out.rfind("\nProcessor   : Intel 80486\nCoprocessor : 80387/80487"
                            "\nDetected video system : VGA COLOR\nMouse detected."
                            "\nReading data from SNARL14.PIC ...",
                            0),
              0u)
        << run.out;
}

// Starts with a newline and ends without one, so it joins straight onto the last report line and
// the sum is the whole output.
const std::string explanation = "\nYour system doesn't meet the requirements to run the game."
                                "\nIf you wish to disable this testing to try anyway, use the"
                                "\n-notest command line option.";

// The checks go on after a failure: with video=4 and mouse=0 both complaints appear, each under
// its own finding. The coprocessor is only reported, so fpu=0 adds no complaint, and cpu=7, an
// 80386, is enough to pass.
TEST(MainFlow, EveryMissingRequirementIsReported) {
    struct Case {
        std::vector<std::string> machine;
        std::string report;
    } cases[] = {
        {{"cpu=6"},
         "\nProcessor   : Intel 80286\nCoprocessor : 80387/80487"
         "\nSnarlwyrm requires an Intel 80386 or compatible CPU."
         "\nDetected video system : VGA COLOR\nMouse detected."},
        {{"video=1", "fpu=0"},
         "\nProcessor   : Intel 80486\nCoprocessor : No coprocessor"
         "\nDetected video system : EGA COLOR\nSnarlwyrm needs a VGA with color monitor."
         "\nMouse detected."},
        {{"video=2"},
         "\nProcessor   : Intel 80486\nCoprocessor : 80387/80487"
         "\nDetected video system : VGA MONOCHROME\nSnarlwyrm needs a VGA with color monitor."
         "\nMouse detected."},
        {{"video=0", "cpu=0", "fpu=1"},
         "\nProcessor   : Intel 8088\nCoprocessor : 8087"
         "\nSnarlwyrm requires an Intel 80386 or compatible CPU."
         "\nDetected video system : EGA MONOCHROME\nSnarlwyrm needs a VGA with color monitor."
         "\nMouse detected."},
        {{"video=4", "mouse=0", "cpu=7", "fpu=2"},
         "\nProcessor   : Intel 80386\nCoprocessor : 80287"
         "\nDetected video system : NON EGA/VGA\nSnarlwyrm needs a VGA with color monitor."
         "\nMouse NOT detected. Snarlwyrm REQUIRES a mouse."},
    };
    for (auto& c : cases) {
        RunOptions o;
        // Each setting needs its own flag, so the case with video=1 and fpu=0 passes four options:
        // --machine video=1 --machine fpu=0.
        for (auto& m : c.machine)
            o.options.insert(o.options.end(), {"--machine", m});
        auto run = run_headless(o);
        // An unmet requirement ends with status 0, unlike a refused argument or a bad picture
        // file, which end with 1.
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, c.report + explanation);
        EXPECT_FALSE(run.exists("snarl.dat"));
    }
}

TEST(MainFlow, APictureFileThatCannotBeOpenedEndsWithStatusOne) {
    RunOptions o;
    o.game_args = {"-notest"};
    o.with_picture = false;
    auto run = run_headless(o);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.out, "\nReading data from SNARL14.PIC ...\nError opening SNARL14.PIC\n");
}

// A damaged picture ends the program as a missing one does: a message and status 1,
// before anything else is started.
TEST(MainFlow, APictureFileOfTheWrongLengthEndsWithAMessage) {
    // One byte short, one byte long and empty, around the expected 19828. The file exists in each
    // case, so opening it succeeds and the length check is what stops the program.
    for (size_t size : {19827u, 19829u, 0u}) {
        SCOPED_TRACE(size);
        RunOptions o;
        o.game_args = {"-notest"};
        o.with_picture = false;
        o.files = {{"SNARL14.PIC", std::string(size, '\x01')}};
        auto run = run_headless(o);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "\nReading data from SNARL14.PIC ...\nWrong length of SNARL14.PIC: " +
                               std::to_string(size) + " bytes, 19828 expected\n");
        EXPECT_EQ(run.err, "");
        EXPECT_FALSE(run.exists("snarl.dat")) << "nothing was started";
    }
}

TEST(MainFlow, EscAtTheMenuShutsDownToTheClosingNotice) {
    RunOptions o;
    o.game_args = {"-notest"};
    // The text is taken 100 ms after the Esc, when the closing notice has replaced the menu.
    o.script = quit_at_once + "@300 text closing.txt\n";
    auto run = run_headless(o);
    EXPECT_EQ(run.status, 0);
    std::string screen = run.read("closing.txt");
    std::vector<std::string> rows;
    // Each newline closes a row, and text after the last one would be dropped, so 25 rows mean 25
    // newlines in the dump.
    for (size_t start = 0, end; (end = screen.find('\n', start)) != std::string::npos;
         start = end + 1)
        rows.push_back(screen.substr(start, end - start));
    ASSERT_EQ(rows.size(), 25u);
    // Rows and offsets count from 0 here: rows[1] from offset 30 for 17 characters is screen row
    // 2, columns 31 to 47, the span whose colours the closing screen test checks.
    EXPECT_EQ(rows[1].substr(30, 17), "S n a r l w y r m");
    EXPECT_EQ(rows[4].substr(4, 47), "Send comments, suggestions, and *donations* to:");
    EXPECT_EQ(rows[2].substr(27, 24), "Made by Snarlwyrm Makers");
    EXPECT_EQ(rows[6].substr(9, 16), "Snarlwyrm Makers");
    // The notice stays on the terminal: rows 1 to 11, the prompt follows on row 12.
    EXPECT_NE(run.out.find("S n a r l w y r m"), std::string::npos);
}

TEST(MainFlow, ClosingTheWindowAtTheMenuRunsTheShutdown) {
    RunOptions o;
    o.game_args = {"-notest"};
    // No key is sent, so the closing notice and status 0 can only come from the window's close
    // being handled as an orderly way out.
    o.script = "@300 quit\n";
    auto run = run_headless(o);
    EXPECT_EQ(run.status, 0);
    EXPECT_NE(run.out.find("S n a r l w y r m"), std::string::npos);
}

TEST(MainFlow, AHeadlessRunIsDeterministic) {
    RunOptions o;
    o.game_args = {"-notest"};
    o.speaker_log = true;
    // A click on the play zone starts a game, and from 2000 ms fire is held down while the mouse
    // moves between the two shots. The comparison therefore covers pictures and sound from live
    // play, not just the menu.
    o.script = "@300 move 120 190\n@400 press left\n@450 release left\n"
               "@2000 press left\n@4000 shot a.png\n@4100 move 30 150\n@4200 shot b.png\n"
               "@6000 key esc\n@6500 key x\n@7000 key esc\n";
    auto first = run_headless(o);
    auto second = run_headless(o);
    EXPECT_EQ(first.status, second.status);
    for (auto name : {"a.png", "b.png", "speaker.log", "snarl.dat"}) {
        // Equal contents alone would prove little if neither run had written the file, so its
        // presence is checked first.
        EXPECT_TRUE(first.exists(name)) << name;
        EXPECT_EQ(first.read(name), second.read(name)) << name;
    }
    EXPECT_EQ(first.out, second.out);
}

} // namespace
