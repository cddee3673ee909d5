// The recording format: what the window writes reads back as the same events and
// files; motion stays compact; a text cut at any byte reads as its whole prefix; a
// malformed line is named by its number.
#include "machine/core/recording.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "machine/core/dos_clock.h"
#include "tests/machine/recording_support.h"

namespace {

namespace rec = machine::core::recording;
using machine::core::InputEvent;
using machine::core::InputKind;
using machine::core::retrace_start_cycles;

constexpr uint64_t minute = uint64_t(machine::pit_input_hz) * 60;
constexpr uint64_t hour = 60 * minute;

rec::Header sample_header() {
    rec::Header h;
    h.game_version = "1.0.0";
    h.arguments = {"-notest", "two words", "100%", "caf\xc3\xa9", ""};
    h.calendar_seconds = 1714567296; // 2024-05-01T12:41:36
    h.probes = {6, 2, 4, false};
    std::string picture;
    for (int i = 0; i < 19828; ++i)
        picture += char(i * 7 % 251);
    h.files = {{"SNARL14.PIC", rec::StoredFile::State::content, picture},
               {"snarl.dat", rec::StoredFile::State::content, ""}};
    return h;
}

uint64_t retrace(uint64_t n) {
    return retrace_start_cycles(n);
}

using recording_test::Batches;

Batches sample_batches() {
    using K = InputKind;
    Batches b;
    b.push_back({{1000, K::move, 160, 100}});
    b.push_back({{5000, K::move, 120, 188}, {5000, K::press, 0}});
    b.push_back({{5000 + 47727, K::release, 0}});
    // Play: a motion at every retrace, then a gap, then two at one moment.
    for (uint64_t n = 300; n < 380; ++n) {
        if (n == 360 || n == 361) continue; // two frames without motion
        b.push_back({{retrace(n), K::motion, int(n % 7) - 3, n % 5 == 0 ? 2 : 0}});
    }
    for (uint64_t n = 381; n < 389; ++n) // the same motion frame after frame
        b.push_back({{retrace(n), K::motion, 6, 0}});
    b.push_back({{retrace(390), K::motion, 6, 0}, {retrace(390), K::motion, -600, 1}});
    b.push_back({{retrace(391), K::press, 0}, {retrace(391), K::motion, 4, 0}});
    // The insect wave's frames: a motion every four ticks, off the retraces, one missed.
    for (int i = 0; i < 7; ++i)
        if (i != 4) b.push_back({{retrace(400) + 777 + 9544 * uint64_t(i), K::motion, 3, -1}});
    b.push_back({{retrace(400) + 777 + 9544 * 6 + 5000, K::motion, 3, -1}}); // a new step
    b.push_back({{retrace(420) + 5, K::key, 27}, {retrace(420) + 5, K::extended_key, 72}});
    std::vector<InputEvent> keys;
    for (int byte = 0; byte < 256; ++byte)
        keys.push_back({retrace(430), K::key, byte});
    for (int scan : {72, 80, 75, 77, 0, 59, 255})
        keys.push_back({retrace(430), K::extended_key, scan});
    b.push_back(keys);
    b.push_back({{retrace(431), K::quit}});
    return b;
}

std::string write(const rec::Header& h, const Batches& batches, bool end = true) {
    return recording_test::write(h, batches,
                                 end ? std::optional<uint64_t>(retrace(431)) : std::nullopt);
}

std::vector<InputEvent> flat(const Batches& batches) {
    std::vector<InputEvent> all;
    for (const auto& b : batches)
        all.insert(all.end(), b.begin(), b.end());
    return all;
}

bool same(const InputEvent& a, const InputEvent& b) {
    return a.cycles == b.cycles && a.kind == b.kind && a.a == b.a && a.b == b.b;
}

rec::Parsed read(const std::string& text) {
    rec::Parsed p;
    std::string error;
    EXPECT_TRUE(rec::parse(text, p, error)) << error;
    return p;
}

TEST(Recording, WhatIsWrittenReadsBackAsTheSameSession) {
    rec::Header h = sample_header();
    Batches batches = sample_batches();
    rec::Parsed p = read(write(h, batches));
    ASSERT_TRUE(p.header_complete);
    EXPECT_TRUE(p.ended);
    EXPECT_FALSE(p.cut);
    EXPECT_EQ(p.end_cycles, retrace(431));
    EXPECT_EQ(p.header.game_version, h.game_version);
    EXPECT_EQ(p.header.arguments, h.arguments);
    EXPECT_EQ(p.header.calendar_seconds, h.calendar_seconds);
    EXPECT_EQ(p.header.probes.cpu, 6);
    EXPECT_EQ(p.header.probes.fpu, 2);
    EXPECT_EQ(p.header.probes.video, 4);
    EXPECT_FALSE(p.header.probes.mouse);
    ASSERT_EQ(p.header.files.size(), h.files.size());
    for (size_t i = 0; i < h.files.size(); ++i) {
        EXPECT_EQ(p.header.files[i].name, h.files[i].name);
        EXPECT_EQ(p.header.files[i].state, h.files[i].state);
        EXPECT_EQ(p.header.files[i].bytes, h.files[i].bytes);
    }
    std::vector<InputEvent> want = flat(batches), got = p.events.all();
    ASSERT_EQ(p.events.size(), want.size());
    ASSERT_EQ(got.size(), want.size());
    EXPECT_EQ(p.events.last_cycles(), want.back().cycles);
    for (size_t i = 0; i < want.size(); ++i)
        EXPECT_TRUE(same(got[i], want[i])) << "event " << i;
}

TEST(Recording, MotionAtEveryRetraceTakesAFewBytesAFrame) {
    std::string text = write(sample_header(), sample_batches());
    // A line for 64 frames of play, each a number or two; the insect wave's steady step
    // likewise; motions of one moment joined.
    EXPECT_NE(text.find(" m 3,2 -3 -2 -1 0 1,2 2 3 -3 "), std::string::npos) << text;
    EXPECT_NE(text.find(" . 6 ======= . 6+-600,1 \nr press left\nm 4 :"), std::string::npos);
    EXPECT_NE(text.find("\nm 4 :153998 3,-1 :9544 === . == :5000 =\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" -1 . . 2 "), std::string::npos) << "n = 359, 360, 361, 362";
    EXPECT_NE(text.find(" key esc\nkey up\n"), std::string::npos);
    EXPECT_NE(text.find("\nargument two%20words\nargument 100%25\n"), std::string::npos);
    EXPECT_NE(text.find("\ncalendar 2024-05-01T12:41:36\n"), std::string::npos);
    // 80 frames of play in under four bytes a frame.
    size_t play = text.find(" m 3,2 "), after = text.find("\nr press left");
    ASSERT_LT(play, after);
    EXPECT_LT(after - play, 80u * 4) << text.substr(play, after - play);
}

TEST(Recording, ACutAnywhereReadsAsTheWholePrefix) {
    rec::Header h = sample_header();
    Batches batches = sample_batches();
    std::string text = write(h, batches);
    std::vector<InputEvent> all = flat(batches);
    size_t events_at = text.find("\nevents\n") + 8;
    size_t previous = 0;
    for (size_t cut = 0; cut < text.size(); ++cut) {
        rec::Parsed p;
        std::string error;
        ASSERT_TRUE(rec::parse(text.substr(0, cut), p, error)) << "cut at " << cut << ": " << error;
        ASSERT_TRUE(p.cut) << cut;
        ASSERT_EQ(p.header_complete, cut >= events_at) << cut;
        std::vector<InputEvent> got = p.events.all();
        ASSERT_EQ(got.size(), p.events.size());
        ASSERT_LE(got.size(), all.size());
        ASSERT_GE(got.size(), previous) << "a longer prefix holds no fewer events";
        for (size_t i = 0; i < got.size(); ++i)
            ASSERT_TRUE(same(got[i], all[i])) << "cut at " << cut << ", event " << i;
        EXPECT_EQ(p.events.last_cycles(), got.empty() ? 0 : got.back().cycles) << cut;
        previous = got.size();
    }
    // Cut inside a run of '=', each one counts.
    size_t run = text.find(" 6 ===");
    rec::Parsed in_run = read(text.substr(0, run + 6));
    EXPECT_TRUE(same(in_run.events.all().back(), {retrace(384), InputKind::motion, 6, 0}))
        << "\" 6 ===\"";
    // Cut inside a line of motions, the items already ended by a space count.
    size_t line = text.find(" m 3,2 -3 -2 ");
    rec::Parsed p = read(text.substr(0, line + 11)); // " m 3,2 -3 -2" : "-2" may go on
    EXPECT_TRUE(same(p.events.all().back(), {retrace(301), InputKind::motion, -3, 0}));
    // Killed before its end line: every event, and cut.
    p = read(write(h, batches, false));
    EXPECT_TRUE(p.cut);
    EXPECT_EQ(p.events.size(), all.size());
}

TEST(Recording, AMalformedLineIsNamedByItsNumber) {
    const std::string head = "snarlwyrm recording 1\ngame 1.0.0\ncalendar 2024-05-01T12:00:00\n"
                             "probes cpu=8 fpu=3 video=3 mouse=1\nevents\n";
    struct Case {
        std::string text;
        int line;
        const char* says;
    } cases[] = {
        {"snarlwyrm script 1\n", 1, "not a recording"},
        {"snarlwyrm recording 2\n", 1, "newer"},
        {"snarlwyrm recording 1\ngame 1.0.0\nevents\n", 3, "lacks"},
        {"snarlwyrm recording 1\ncolour blue\n", 2, "unknown header line"},
        {"snarlwyrm recording 1\nprobes cpu=9 fpu=3 video=3 mouse=1\n", 2, "bad probe"},
        {"snarlwyrm recording 1\nfile ../snarl.dat absent\n", 2, "not one of the game's"},
        {"snarlwyrm recording 1\nfile snarl.dat 380 eNoDAAAAAAE=\n", 2, "bad contents"},
        {"snarlwyrm recording 1\nfile snarl.dat absent\nfile snarl.dat absent\n", 3, "twice"},
        {"snarlwyrm recording 1\ncalendar 2024-13-01T00:00:00\n", 2, "calendar"},
        {head + "+10 move 1\n", 6, "move needs X Y"},
        {head + "+10 move 1 2\n+x press left\n", 7, "bad time"},
        {head + "r0 key a\n", 6, "bad time"},
        {head + "+5 press middle\n", 6, "left or right"},
        {head + "key xyz\n", 6, "unknown key"},
        {head + "+5 m 1,\n", 6, "bad motion"},
        {head + "+5 m 1 :0 2\n", 6, "bad step"},
        {head + "+5 m :r\n", 6, "needs motions"},
        {head + "+5 m = 1\n", 6, "'=' before a motion"},
        {head + "+5\n", 6, "without an event"},
        {head + "+5 jump\n", 6, "unknown event"},
        {head + "end 0\n+5 key a\n", 7, "after its end"},
        {head + "end 300\n", 6, "exit status"},
    };
    for (const Case& c : cases) {
        rec::Parsed p;
        std::string error;
        EXPECT_FALSE(rec::parse(c.text, p, error)) << c.text;
        EXPECT_EQ(error.rfind("recording line " + std::to_string(c.line) + ": ", 0), 0u)
            << c.text << " -> " << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << c.text << " -> " << error;
    }
}

// A recording comes from anyone: every number stays where the arithmetic on it is exact,
// files are only the game's two within what the game reads, and nothing it holds can
// make the reader's time or memory grow beyond its own size.
TEST(Recording, AnUntrustedRecordingIsHeldToItsBounds) {
    const std::string head = "snarlwyrm recording 1\ngame 1.0.0\ncalendar 2024-05-01T12:00:00\n"
                             "probes cpu=8 fpu=3 video=3 mouse=1\nevents\n";
    const std::string top = "snarlwyrm recording 1\n";
    auto file = [](const char* name, size_t size) {
        return "file " + std::string(name) + " " + std::to_string(size) + " " +
               rec::pack(std::string(size, 'x')) + "\n";
    };
    // K motions at one moment, repeated M times: K x M events from about 2K + M bytes.
    std::string joined = "1";
    for (int k = 1; k < 3000; ++k)
        joined += "+1";
    std::string amplified = head + "+5 m " + joined + " " + std::string(50000, '=') + "\n";
    struct Case {
        std::string text;
        int line;
        const char* says;
    } cases[] = {
        // A time past what the retrace arithmetic held wrapped and never ended.
        {head + "+300000000000000 key a\nr key b\nend 0\n", 6, "a time past the"},
        {head + "+3000000000000 key a\n+200000000000 key b\n", 6, "a time past the"},
        {head + "+5 m 1 :3000000000000 . .\n", 6, "a time past the"},
        {head + "+5 m 1 :3000000000000 ==\n", 6, "a time past the"},
        // More time than a recording of its size may cover: six hours, and 0.1 s a byte.
        {head + "+" + std::to_string(6 * hour + 2 * minute) + " key a\n", 6,
         "a time past the 6.0 hours a recording of its size may last"},
        {head + "+" + std::to_string(5 * hour) + " key a\n+" + std::to_string(2 * hour) +
             " key b\n",
         7, "of its size"},
        {head + "+5 m 1 :r70086 " + std::string(30, '=') + "\n", 6, "of its size"},
        // Files other than the game's two, and larger than the game reads.
        {top + "file .bashrc 4 " + rec::pack("ls\n\n") + "\n", 2, "not one of the game's"},
        {top + "file Makefile absent\n", 2, "not one of the game's"},
        {top + "file notes.txt absent\n", 2, "not one of the game's"},
        {top + "file snarl.DAT absent\n", 2, "not one of the game's"},
        {top + file("SNARL14.PIC", 19829), 2, "more than the game reads of it (19828)"},
        {top + file("snarl.dat", 381), 2, "more than the game reads of it (380)"},
        {top + "file snarl.dat 4000000000 eNoDAAAAAAE=\n", 2, "more than the game reads"},
        // A NUL inside a number ended the number strtol saw, not the word.
        {head + std::string("+5 move 160\0junk 100\n", 21), 6, "a control byte (\\x00)"},
        {head + "+5 key \x1b]2;owned\a\n", 6, "a control byte (\\x1B)"},
        {head + "+5 move " + std::string(70000, '1') + " 2\n", 6, "longer than 65536 bytes"},
        {head + std::string(70000, ' '), 6, "longer than 65536 bytes"},
        {amplified, 6, "more events than a recording of its size holds"},
    };
    for (const Case& c : cases) {
        rec::Parsed p;
        std::string error;
        std::string shown = c.text.substr(0, 120);
        EXPECT_FALSE(rec::parse(c.text, p, error)) << shown;
        EXPECT_EQ(error.rfind("recording line " + std::to_string(c.line) + ": ", 0), 0u)
            << shown << " -> " << error;
        EXPECT_NE(error.find(c.says), std::string::npos) << shown << " -> " << error;
        EXPECT_EQ(error.find('\x1b'), std::string::npos) << "control bytes are shown escaped";
        EXPECT_LE(p.events.size(), rec::largest_events(c.text.size())) << shown;
    }
    // Within the bounds, a time reaches its limit exactly, and what follows is later.
    rec::Parsed p;
    std::string error;
    uint64_t last = rec::latest_cycles - 1000;
    // Bytes enough for the 30 days (a comment line of 64 KiB lifts the bound 6,553 s).
    std::string padding;
    while (rec::latest_for(padding.size()) < rec::latest_cycles)
        padding += "#" + std::string(65000, ' ') + "\n";
    ASSERT_TRUE(rec::parse(head + padding + "+" + std::to_string(last) + " key a\nr key b\n", p,
                           error))
        << error;
    std::vector<InputEvent> got = p.events.all();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].cycles, last);
    EXPECT_GT(got[1].cycles, last);
    EXPECT_EQ(got[1].cycles, retrace_start_cycles(machine::core::retrace_index_at(last) + 1));
    // A small recording reaches six hours and 0.1 s for each of its bytes, and no further.
    std::string small = head + "+XXXXXXXXXXX key a\n";
    uint64_t edge = rec::latest_for(small.size());
    small.replace(small.find("XXXXXXXXXXX"), 11, std::to_string(edge));
    ASSERT_EQ(small.size(), head.size() + 19) << "the time takes eleven digits";
    EXPECT_TRUE(rec::parse(small, p, error)) << error;
    small.replace(small.find(std::to_string(edge)), 11, std::to_string(edge + 1));
    EXPECT_FALSE(rec::parse(small, p, error));
    EXPECT_NE(error.find("of its size"), std::string::npos) << error;
    // The largest files the game reads are kept.
    ASSERT_TRUE(rec::parse(top + file("SNARL14.PIC", 19828) + file("snarl.dat", 380), p, error))
        << error;
    EXPECT_EQ(p.header.files[0].bytes.size(), 19828u);
    EXPECT_EQ(p.header.files[1].bytes.size(), 380u);
}

// The retrace arithmetic is exact for any time at all: a retrace's start is at or before
// the time, the next one after it.
TEST(Recording, RetracesAreFoundExactlyForAnyTime) {
    using machine::core::retrace_index_at;
    for (uint64_t t :
         {uint64_t(0), uint64_t(17044), uint64_t(17045), uint64_t(263000000000000),
          uint64_t(300000000000000), uint64_t(1) << 62, UINT64_MAX / 2, UINT64_MAX - 1193182000}) {
        uint64_t n = retrace_index_at(t);
        EXPECT_LE(retrace_start_cycles(n), t) << t;
        EXPECT_GT(retrace_start_cycles(n + 1), t) << t;
    }
    EXPECT_EQ(retrace_start_cycles(70086), uint64_t(1193182) * 1000);
    EXPECT_EQ(retrace_start_cycles(UINT64_MAX), UINT64_MAX) << "beyond 2^64 cycles: the last";
}

TEST(Recording, KeysAndCalendarsReadBackAsWritten) {
    for (InputKind kind : {InputKind::key, InputKind::extended_key}) {
        for (int byte = 0; byte < 256; ++byte) {
            InputEvent key{0, kind, byte}, back;
            std::string token = rec::key_token(key);
            ASSERT_TRUE(rec::parse_key_token(token, back)) << token;
            EXPECT_EQ(back.kind, kind) << token;
            EXPECT_EQ(back.a, byte) << token;
            EXPECT_EQ(token.find_first_of(" \t\n#", token[0] == '#' || token[0] == 'x' ? 2 : 0),
                      std::string::npos)
                << token;
        }
    }
    for (int64_t seconds :
         {int64_t(0), int64_t(668347200), int64_t(951782400), int64_t(4102444799)}) {
        int64_t back = -1;
        ASSERT_TRUE(machine::core::parse_calendar_text(machine::core::calendar_text(seconds), back));
        EXPECT_EQ(back, seconds) << machine::core::calendar_text(seconds);
    }
    EXPECT_EQ(machine::core::calendar_text(951782400), "2000-02-29T00:00:00");
}

} // namespace
