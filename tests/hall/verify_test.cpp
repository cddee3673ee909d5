// Verification by the real runner in its sandbox: real sessions verified with the entries
// the game made, and every kind of recording that proves nothing refused with its reason.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "hall/verify.h"
#include "tests/hall/hall_support.h"

namespace {

using namespace hallsupport;

hall::VerifierOptions options() {
    hall::VerifierOptions o;
    o.runner = runner_exe();
    return o;
}

// A table of twenty games that all beat the golden game's 3072 points.
std::string table_of_better_games() {
    std::string bytes(380, '\0');
    for (int i = 0; i < 20; ++i) {
        std::memcpy(&bytes[size_t(i) * 4], "TOP", 3);
        uint32_t score = 900000 - uint32_t(i) * 1000;
        std::memcpy(&bytes[80 + size_t(i) * 4], &score, 4);
        int16_t level = 9;
        std::memcpy(&bytes[160 + size_t(i) * 2], &level, 2);
        std::memcpy(&bytes[200 + size_t(i) * 9], "01/01/90", 8);
    }
    return bytes;
}

TEST(Verify, RealSessionsAreVerifiedWithTheEntriesTheGameMade) {
    hall::Verifier verifier(options());
    EXPECT_EQ(verifier.runner_version(), "1.0.0");
    hall::Verdict v = verifier.verify(golden_of_this_build("name-entry"));
    ASSERT_TRUE(v.verified) << v.reason;
    EXPECT_EQ(v.game_version, "1.0.0");
    ASSERT_EQ(v.entries.size(), 1u);
    EXPECT_EQ(v.entries[0].place, 1);
    EXPECT_EQ(v.entries[0].name, "GLD");
    EXPECT_EQ(v.entries[0].score, 3072);
    EXPECT_EQ(v.entries[0].level, 1);
    EXPECT_EQ(v.entries[0].date, "12/24/26");
    // Sent in the middle of its session, after the entry was saved: the entry counts.
    std::string so_far = golden_of_this_build("name-entry");
    so_far = so_far.substr(0, so_far.rfind("\nend ")) + "\n";
    hall::Verdict cut = verifier.verify(so_far);
    EXPECT_TRUE(cut.verified) << cut.reason;
    ASSERT_EQ(cut.entries.size(), 1u);
    EXPECT_EQ(cut.entries[0].name, "GLD");
    // The others enter nothing: one quits at the title, one plays at Difficulty Level 4.
    for (const char* name : {"title-options", "insect-wave"}) {
        SCOPED_TRACE(name);
        hall::Verdict other = verifier.verify(golden_of_this_build(name));
        EXPECT_TRUE(other.verified) << other.reason;
        EXPECT_TRUE(other.entries.empty());
    }
}

TEST(Verify, WhatProvesNothingIsRefusedWithItsReason) {
    hall::Verifier verifier(options());
    std::string good = golden_of_this_build("name-entry");
    std::string head = good.substr(0, good.find("\nevents\n") + 8);
    std::string quick = golden_of_this_build("title-options");
    std::string quick_head = quick.substr(0, quick.find("\nevents\n") + 8);
    std::string joined = "1";
    for (int k = 1; k < 2000; ++k)
        joined += "+1";
    std::string amplifier_line = "r m " + joined + " " + std::string(50000, '=') + "\n";
    std::string picture = read_file(PICTURE_FILE);
    picture.back() = char(picture.back() ^ 1); // one byte of the game's own picture changed
    std::string other_version = good;
    other_version.replace(other_version.find("\ngame 1.0.0\n"), 12, "\ngame 0.9.0\n");
    struct Case {
        const char* what;
        std::string recording;
        const char* says;
    } cases[] = {
        {"cut short before its entry", good.substr(0, good.find("\n", good.size() * 3 / 4)) + "\n",
         "cut short"},
        {"another version", other_version, "made by version 0.9.0; this hall runs 1.0.0"},
        {"another picture", with_file(good, "SNARL14.PIC", picture),
         "SNARL14.PIC is not the game's own"},
        // The golden as it was recorded, with the picture an earlier build of the art made
        // (the goldens keep the files they were played with): a session of that build,
        // though its version line says 1.0.0, is not one of this game's; the same inputs
        // on this build draw another title. The hall takes this build's picture only.
        {"an earlier build's picture", golden("name-entry"), "SNARL14.PIC is not the game's own"},
        {"an altered table", with_file(good, "snarl.dat", table_of_better_games()),
         "parted from the recording"},
        {"the hang", quick_head + "+300000000000000 key a\nr key b\nend 0\n",
         "a time past the"},
        {"the amplifier", quick_head + amplifier_line + amplifier_line,
         "more events than a recording of its size holds"},
        {"a planted file", with_file(quick, "SNARL14.PIC", "x").replace(
                               quick.find("\nfile SNARL14.PIC"), 17, "\nfile .bashrc"),
         ".bashrc is not one of the game's"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        hall::Verdict v = verifier.verify(c.recording);
        EXPECT_FALSE(v.verified);
        EXPECT_TRUE(v.entries.empty());
        EXPECT_NE(v.reason.find(c.says), std::string::npos) << v.reason;
    }
}

TEST(Verify, TheLimitsFollowTheRecordingsLength) {
    std::string good = golden("insect-wave");
    double seconds = hall::recorded_seconds_at_most(good);
    // Its end line's time, counted from its events, is a little under the bound.
    EXPECT_GT(seconds, 60);
    EXPECT_LT(seconds, 600);
    EXPECT_LE(hall::recorded_seconds_at_most("snarlwyrm recording 1\nevents\n+300000000000000 "
                                             "key a\n"),
              30.0 * 24 * 3600);
    EXPECT_EQ(hall::recorded_seconds_at_most("snarlwyrm recording 1\nevents\n+1193182 key a\n"
                                             "r10 m 1 2 :r5 3 == .\n"),
              (1193182.0 + 10 * 17100 + 17100 + 5 * 17100 + 2 * 5 * 17100 + 5 * 17100) /
                  1193182);
    hall::Verifier verifier(options());
    auto short_one = verifier.limits_for(1), long_one = verifier.limits_for(3600);
    EXPECT_LT(short_one.cpu_seconds, long_one.cpu_seconds);
    EXPECT_LT(long_one.cpu_seconds, long_one.wall_seconds);
}

} // namespace
