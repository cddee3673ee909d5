// What a whole game says it waits for (machine/waiting.h), seen at every retrace of a
// game played in-process: the pause, the key after the game, the name and the date of
// the table's entry, and nothing while it plays or once the table asks for Esc itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "machine/dos.h"
#include "machine/waiting.h"
#include "tests/scenario/scenario_script.h"

namespace {

class Waits : public scenario::InProcessGame {};

const char* name_of(machine::Waiting w) {
    switch (w) {
    case machine::Waiting::nothing:
        return "nothing";
    case machine::Waiting::key:
        return "key";
    case machine::Waiting::name:
        return "name";
    case machine::Waiting::date:
        return "date";
    case machine::Waiting::pause:
        return "pause";
    }
    return "?";
}

TEST_F(Waits, EachWaitOfAGameIsMarkedForAsLongAsItLasts) {
    scenario::Script script;
    script.at(1000, "press right").at(1100, "release right"); // the pause
    script.at(2500, "press right").at(2600, "release right"); // and on
    script.at(4000, "key esc");
    script.at(5000, "key x");
    script.at(6000, "type AB").at(6500, "key enter");
    script.at(7500, "key enter");
    script.at(8500, "key esc");
    script.schedule();

    // Each change, with the second it was first seen at.
    std::vector<std::string> seen;
    machine::Waiting last = machine::Waiting::nothing;
    bool first = true;
    watcher() = [&] {
        if (first) score = 5000; // enough for the table
        first = false;
        machine::Waiting now = machine::waiting();
        if (now == last) return;
        last = now;
        seen.push_back(std::string(name_of(now)) + "@" + std::to_string(int(seconds())));
    };
    machine::testing::set_retrace_observer([] { watcher()(); });
    play_game_and_offer();
    machine::testing::set_retrace_observer(nullptr);

    const std::vector<std::string> want = {"pause@1", "nothing@2", "key@4",
                                           "name@5",  "date@6",    "nothing@7"};
    EXPECT_EQ(seen, want);
    EXPECT_EQ(machine::waiting(), machine::Waiting::nothing);
    EXPECT_STREQ(high_scores.names[0], "AB ");
}

// A wait ended by the window's close leaves nothing marked; waits nest.
TEST(WaitingFor, UnmarksOnTheWayOutAndNests) {
    const uint32_t serial = machine::waiting_serial();
    try {
        machine::WaitingFor outer(machine::Waiting::name);
        {
            machine::WaitingFor inner(machine::Waiting::pause);
            EXPECT_EQ(machine::waiting(), machine::Waiting::pause);
        }
        EXPECT_EQ(machine::waiting(), machine::Waiting::name);
        throw machine::WindowClosed{};
    } catch (const machine::WindowClosed&) {
    }
    EXPECT_EQ(machine::waiting(), machine::Waiting::nothing);
    EXPECT_EQ(machine::waiting_serial(), serial + 4) << "every mark and unmark is a change";
}

// The "s" key of play switches the sound, and the game says which way, for whatever frames
// the picture to tell the player.
TEST_F(Waits, EachSwitchOfTheSoundIsMarked) {
    scenario::Script script;
    script.at(1000, "key s").at(2000, "key s").at(3000, "key s");
    script.schedule();
    std::vector<std::string> seen;
    uint32_t switches = machine::sound_switches();
    play(
        [&] {
            if (machine::sound_switches() != switches) {
                switches = machine::sound_switches();
                seen.push_back(std::string(machine::sound_switched_on() ? "on" : "off") + "@" +
                               std::to_string(int(seconds())));
            }
            return seconds() < 3.5;
        },
        10);
    const std::vector<std::string> want = {"off@1", "on@2", "off@3"};
    EXPECT_EQ(seen, want);
}

} // namespace
