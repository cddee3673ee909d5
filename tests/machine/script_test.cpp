// The runner's script: times, commands and the errors that name their line.
#include <gtest/gtest.h>

#include "machine/headless/script.h"

namespace {

using machine::headless::Command;
using machine::headless::Event;

// A failed parse is only recorded here, and the events are still returned, so callers assert the
// size before they index.
std::vector<Event> parse(const std::string& text) {
    std::vector<Event> events;
    std::string error;
    EXPECT_TRUE(machine::headless::parse_script(text, events, error)) << error;
    return events;
}

TEST(Script, TimesAreAbsoluteOrRelative) {
    auto e = parse("@100 move 10 20\n+50 press left # fire\n\n# a comment\n+0 release left\n");
    ASSERT_EQ(e.size(), 3u);
    // Times are milliseconds turned into timer cycles at 1193182 a second, rounded down: 100 ms is
    // 119318.2, and the press at 100 + 50 = 150 ms is 178977.3.
    EXPECT_EQ(e[0].cycles, 119318u);
    EXPECT_EQ(e[1].cycles, 178977u);
    EXPECT_EQ(e[1].command, Command::press);
    // The blank line and the comment between them give no event, and +0 counts from the press.
    EXPECT_EQ(e[2].cycles, e[1].cycles);
    EXPECT_EQ(e[0].a, 10);
    EXPECT_EQ(e[0].b, 20);
}

TEST(Script, Keys) {
    // A # with digits after it is a character code, while a lone # is the character itself; arrows
    // come as extended keys with their scan codes.
    struct Case {
        const char* line;
        Command command;
        int value;
    } cases[] = {
        {"@0 key esc", Command::key, 27},
        {"@0 key enter", Command::key, 13},
        {"@0 key #27", Command::key, 27},
        {"@0 key 5", Command::key, '5'},
        {"@0 key #", Command::key, '#'},
        {"@0 key up", Command::extended_key, 72},
        {"@0 key right", Command::extended_key, 77},
        {"@0 key space", Command::key, ' '},
        {"@0 key \xc3\xa9", Command::key, 0x82}, // e acute is code page 437's 0x82
    };
    for (auto& c : cases) {
        auto e = parse(c.line);
        ASSERT_EQ(e.size(), 1u) << c.line;
        EXPECT_EQ(e[0].command, c.command) << c.line;
        EXPECT_EQ(e[0].a, c.value) << c.line;
    }
}

TEST(Script, TypeGivesOneKeystrokePerCharacter) {
    auto e = parse("@10 type AB #1\n");
    // A, B, the space, # and 1: in typed text a # after a space is a keystroke, where after "press
    // left" it starts a comment.
    ASSERT_EQ(e.size(), 5u);
    EXPECT_EQ(e[0].a, 'A');
    EXPECT_EQ(e[2].a, ' ');
    EXPECT_EQ(e[3].a, '#');
}

TEST(Script, ErrorsNameTheLine) {
    // The two quits are each well formed; it is the step back from 20 to 10 that is refused.
    const char* bad[] = {"@10 jump",        "+x move 1 2", "@10 move 1", "@20 quit\n@10 quit",
                         "@0 press middle", "@0 key #300", "@0 shot"};
    for (const char* text : bad) {
        std::vector<Event> events;
        std::string error;
        EXPECT_FALSE(machine::headless::parse_script(text, events, error)) << text;
        EXPECT_NE(error.find("script line"), std::string::npos) << text;
    }
}

} // namespace
