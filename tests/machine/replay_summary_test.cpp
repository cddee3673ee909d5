// The runner's summary of a replay (--summary): how it ended, and the entries the
// session added to the table it started with, at their places, as JSON.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "machine/core/recording.h"
#include "records/data_file.h"
#include "snarlwyrm_version.h"
#include "tests/machine/recording_support.h"
#include "tests/support/headless_run.h"

namespace {

namespace rec = machine::core::recording;

testsupport::Run replay(const std::string& recording, std::vector<std::string> options = {},
                        std::vector<std::pair<std::string, std::string>> files = {}) {
    testsupport::RunOptions o;
    o.with_picture = false;
    o.files = std::move(files);
    o.files.emplace_back("game.rec", recording);
    o.options = {"--replay", "game.rec", "--summary", "summary.json"};
    o.options.insert(o.options.end(), options.begin(), options.end());
    return testsupport::run_headless(o);
}

// A table whose first `better` games scored more than any game here will.
std::string table_with(int better) {
    HighScoreTable t{};
    for (int i = 0; i < high_score_entries; ++i) {
        std::strcpy(t.names[i], i < better ? "TOP" : "---");
        t.scores[i] = i < better ? uint32_t(900000 - i) : 0;
        t.levels[i] = 1;
        std::strcpy(t.dates[i], i < better ? "01/02/90" : "\?\?/\?\?/\?\?");
    }
    uint8_t bytes[high_score_file_bytes];
    encode_high_scores(t, bytes);
    return std::string(reinterpret_cast<char*>(bytes), sizeof bytes);
}

// The entry at `place` of the table the run left, as the summary writes it.
std::string entry_left(const testsupport::Run& r, int place) {
    auto entries = table_entries(r.read("snarl.dat"), true);
    const machine::TableEntry& e = entries.at(size_t(place - 1));
    return "{\"place\": " + std::to_string(place) + ", \"name\": \"" + e.name +
           "\", \"score\": " + std::to_string(e.score) + ", \"level\": " +
           std::to_string(e.level) + ", \"date\": \"" + e.date + "\"}";
}

TEST(ReplaySummary, ASessionThatFollowedItsRecordingGivesTheEntriesItAdded) {
    testsupport::Run r = replay(recording_test::name_entry_session());
    ASSERT_EQ(r.status, 0) << r.err;
    ASSERT_EQ(r.read("snarl.dat").substr(0, 3), "REC");
    EXPECT_EQ(r.read("summary.json"),
              "{\n"
              "  \"summary\": 1,\n"
              "  \"status\": 0,\n"
              "  \"ended\": \"as recorded\",\n"
              "  \"reason\": \"\",\n"
              "  \"runner_version\": \"" SNARLWYRM_VERSION "\",\n"
              "  \"game_version\": \"" SNARLWYRM_VERSION "\",\n"
              "  \"own_picture\": true,\n"
              "  \"entries\": [\n"
              "    " + entry_left(r, 1) + "\n"
              "  ]\n"
              "}\n");
    EXPECT_NE(entry_left(r, 1).find("\"date\": \" 3/ 7/91\""), std::string::npos);
}

// Only what the session added, at the place it has in the table the game left: not the
// entries it found, nor the default ones the game makes for a table that is not there.
TEST(ReplaySummary, TheEntriesAreThoseTheSessionAddedAtTheirPlaces) {
    struct Case {
        const char* what;
        std::optional<std::string> table;
        int place;
    } cases[] = {{"no table", std::nullopt, 1},
                 {"a table of defaults", table_with(0), 1},
                 {"five better games", table_with(5), 6},
                 {"nineteen better games", table_with(19), 20}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::Run r = replay(recording_test::name_entry_session(true, 0, c.table));
        ASSERT_EQ(r.status, 0) << r.err;
        std::string summary = r.read("summary.json");
        EXPECT_NE(summary.find("  \"entries\": [\n    " + entry_left(r, c.place) + "\n  ]\n"),
                  std::string::npos)
            << summary;
        EXPECT_NE(entry_left(r, c.place).find("\"name\": \"REC\""), std::string::npos);
    }
    // A table with no room: the session added nothing.
    testsupport::Run full = replay(recording_test::name_entry_session(true, 0, table_with(20)));
    EXPECT_NE(full.read("summary.json").find("\"entries\": []"), std::string::npos)
        << full.read("summary.json");
}

// However the replay ends, the summary says how, and why, with the runner's status.
TEST(ReplaySummary, EveryEndingIsNamedWithItsReason) {
    std::string good = recording_test::name_entry_session();
    std::string picture = testsupport::read_file(PICTURE_FILE);
    std::string other_picture = good;
    {
        rec::Parsed p;
        std::string error;
        ASSERT_TRUE(rec::parse(good, p, error)) << error;
        p.header.files[0].bytes[5000] ^= 1;
        std::string events = good.substr(good.find("\nevents\n") + 8);
        other_picture = recording_test::write(p.header, {}, std::nullopt);
        other_picture += events;
    }
    struct Case {
        const char* what;
        std::string recording;
        std::vector<std::string> options;
        std::vector<std::pair<std::string, std::string>> files;
        int status;
        const char* ended;
        const char* reason;
        bool own_picture;
    } cases[] = {
        {"cut short", recording_test::name_entry_session(false), {}, {}, 3, "cut short",
         "the recording is cut short after line", true},
        {"another status", good.substr(0, good.rfind("end 0")) + "end 1\n", {}, {}, 3,
         "out of step", "the recorded one with 1", true},
        {"the runner's limit", good, {"--max-seconds", "2"}, {}, 124, "stopped",
         "stopped after 2 seconds of virtual time", true},
        {"a table in the way", good, {}, {{"snarl.dat", std::string(380, 'm')}}, 2, "refused",
         "snarl.dat here is not the recording's", true},
        {"a malformed line", good.substr(0, good.rfind("end 0")) + "+5 jump\n", {}, {}, 2,
         "refused", "recording line", false},
        {"another picture", other_picture, {}, {}, 0, "as recorded", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::Run r = replay(c.recording, c.options, c.files);
        EXPECT_EQ(r.status, c.status) << r.err;
        std::string summary = r.read("summary.json");
        EXPECT_NE(summary.find("  \"status\": " + std::to_string(c.status) + ",\n"),
                  std::string::npos)
            << summary;
        EXPECT_NE(summary.find("  \"ended\": \"" + std::string(c.ended) + "\",\n"),
                  std::string::npos)
            << summary;
        size_t reason = summary.find("  \"reason\": \"");
        ASSERT_NE(reason, std::string::npos) << summary;
        std::string said = summary.substr(reason, summary.find('\n', reason) - reason);
        EXPECT_NE(said.find(c.reason), std::string::npos) << said;
        if (!*c.reason) {
            EXPECT_EQ(said, "  \"reason\": \"\",");
        }
        EXPECT_NE(summary.find(std::string("  \"own_picture\": ") +
                               (c.own_picture ? "true" : "false")),
                  std::string::npos)
            << summary;
        if (c.status == 2) {
            EXPECT_NE(summary.find("\"entries\": []"), std::string::npos) << "nothing ran";
        }
    }
}

TEST(ReplaySummary, ASummaryThatCannotBeWrittenStopsTheRunBeforeItStarts) {
    testsupport::RunOptions o;
    o.with_picture = false;
    o.files = {{"game.rec", recording_test::name_entry_session()}};
    o.options = {"--replay", "game.rec", "--summary", "no/such/folder/summary.json"};
    testsupport::Run r = testsupport::run_headless(o);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("cannot write the summary"), std::string::npos) << r.err;
    EXPECT_FALSE(r.exists("SNARL14.PIC")) << "nothing was put in place";

    o.options = {"--summary", "summary.json"};
    r = testsupport::run_headless(o);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("--summary go with --replay"), std::string::npos) << r.err;
}

} // namespace
