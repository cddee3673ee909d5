// The title menu as a player uses it: press and release inside one zone, the corners
// belonging to no zone, the right button and other keys ignored.
#include <gtest/gtest.h>

#include "game/game_run.h"
#include "machine/keyboard.h"
#include "machine/mouse.h"
#include "machine/testing.h"
#include "machine/timer.h"
#include "machine/video.h"
#include "platform/mouse.h"
#include "shell/main_flow.h"
#include "tests/support/headless_run.h"

namespace {

using testsupport::run_headless;
using testsupport::RunOptions;

// What the screen shows at the end of a script, as a word.
std::string outcome(const std::string& menu_script) {
    RunOptions o;
    o.game_args = {"-notest"};
    o.options = {"--max-seconds", "30"};
    o.script = menu_script + "+500 text screen.txt\n+100 key esc\n+100 key esc\n+100 key esc\n";
    auto run = run_headless(o);
    std::string screen = run.read("screen.txt");
    if (screen.empty()) return "exited";
    if (screen.find("O P T I O N S") != std::string::npos) return "options";
    if (screen.find("H I G H") != std::string::npos) return "scores";
    if (screen.find("HI:") != std::string::npos) return "play";
    if (screen.find_first_not_of(" \n") == std::string::npos) return "menu";
    return "other:" + screen;
}

std::string click(int x1, int y1, int x2, int y2, const char* button = "left") {
    return "+200 move " + std::to_string(x1) + " " + std::to_string(y1) + "\n+50 press " + button +
           "\n+50 move " + std::to_string(x2) + " " + std::to_string(y2) + "\n+50 release " +
           button + "\n";
}

TEST(TitleMenu, EachZoneChoosesItsScreen) {
    EXPECT_EQ(outcome(click(40, 188, 40, 188)), "options");
    EXPECT_EQ(outcome(click(120, 190, 130, 185)), "play");
    EXPECT_EQ(outcome(click(200, 190, 200, 190)), "scores");
}

TEST(TitleMenu, QuitEndsTheProgram) {
    RunOptions o;
    o.game_args = {"-notest"};
    o.options = {"--max-seconds", "30"};
    o.script = click(280, 190, 280, 190);
    auto run = run_headless(o);
    EXPECT_EQ(run.status, 0) << run.err;
}

TEST(TitleMenu, CornersAndEdgesSelectNothing) {
    int points[][2] = {{79, 190}, {80, 190}, {120, 176}, {120, 199}, {0, 188}, {319, 188}};
    for (auto& p : points) {
        EXPECT_EQ(outcome(click(p[0], p[1], p[0], p[1])), "menu") << p[0] << "," << p[1];
    }
    EXPECT_EQ(outcome(click(81, 177, 158, 198)), "play");
}

TEST(TitleMenu, AReleaseOutsideThePressedZoneChoosesNothing) {
    EXPECT_EQ(outcome(click(120, 190, 280, 190)), "menu");
    EXPECT_EQ(outcome(click(120, 190, 120, 100)), "menu");
    // ... and the next click in the other zone counts.
    EXPECT_EQ(outcome(click(120, 190, 200, 190) + click(200, 190, 200, 190)), "scores");
}

TEST(TitleMenu, TheRightButtonAndOtherKeysAreIgnored) {
    EXPECT_EQ(outcome(click(120, 190, 120, 190, "right")), "menu");
    EXPECT_EQ(outcome("@300 key enter\n@350 key up\n@400 key space\n@450 key q\n"), "menu");
}

TEST(TitleMenu, LeavingTheOptionsShowsTheTitleAgain) {
    RunOptions o;
    o.game_args = {"-notest"};
    o.options = {"--max-seconds", "30"};
    o.script = "@300 move 10 10\n@400 shot before.png\n" + click(40, 188, 40, 188) +
               "+300 key up\n+50 key enter\n+300 move 10 10\n+300 shot after.png\n"
               "+100 key esc\n";
    auto run = run_headless(o);
    EXPECT_EQ(run.status, 0);
    ASSERT_TRUE(run.exists("before.png"));
    EXPECT_EQ(run.read("before.png"), run.read("after.png"));
}

// In-process: while the menu waits its pointer is shown, and the driver has its own
// ranges again after a game set the play ranges (the mouse menu set-up resets it).
struct PointerSeen {
    bool visible = false;
    int x = -1, y = -1;
};
PointerSeen seen;

TEST(TitleMenuInProcess, ThePointerIsShownWithTheMenusRangesWhileItWaits) {
    machine::testing::reset_machine();
    init_hot_zones();
    mouse_for_play(); // as a game leaves the driver
    seen = PointerSeen{};
    machine::testing::schedule_move(200, 100, 50); // above the play ranges
    machine::testing::schedule_key(500, machine::key_esc);
    machine::testing::set_retrace_observer([] {
        if (machine::testing::now_cycles() < 300ull * machine::pit_input_hz / 1000) return;
        seen.visible = machine::mouse_pointer_visible();
        seen.x = machine::mouse_pointer_x();
        seen.y = machine::mouse_pointer_y();
    });
    EXPECT_EQ(title_menu(), 0);
    machine::testing::set_retrace_observer(nullptr);
    EXPECT_TRUE(seen.visible);
    EXPECT_EQ(seen.x, 200);
    EXPECT_EQ(seen.y, 50);
    EXPECT_FALSE(machine::mouse_pointer_visible()) << "hidden again once chosen";
    clear_hot_zones();
}

} // namespace
