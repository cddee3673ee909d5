// The runner's replays and frame hashes: a recording replays the same way every time,
// its files are put in place without clobbering, a cut one replays its prefix and says
// so, a malformed one names its line, and a check of frame hashes names the first
// retrace that differs.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "machine/core/recording.h"
#include "machine/timer.h"
#include "snarlwyrm_version.h"
#include "tests/machine/recording_support.h"
#include "tests/support/headless_run.h"

namespace {

namespace rec = machine::core::recording;
using machine::core::InputEvent;
using machine::core::InputKind;

constexpr uint64_t ms = machine::pit_input_hz / 1000;

std::string session(bool with_end = true, int zone_seconds = 0) {
    return recording_test::name_entry_session(with_end, zone_seconds);
}

testsupport::Run replay(const std::string& recording, std::vector<std::string> options = {},
                        std::vector<std::pair<std::string, std::string>> files = {}) {
    testsupport::RunOptions o;
    o.with_picture = false;
    o.speaker_log = true;
    o.files = std::move(files);
    o.files.emplace_back("game.rec", recording);
    o.options = {"--replay", "game.rec", "--frame-hashes", "hashes.txt"};
    o.options.insert(o.options.end(), options.begin(), options.end());
    return testsupport::run_headless(o);
}

// The hash of every retrace, runs written out.
std::vector<std::string> expanded(const std::string& hashes) {
    std::vector<std::string> all;
    std::istringstream in(hashes);
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        size_t star = line.find('*');
        size_t count = star == std::string::npos ? 1 : std::stoul(line.substr(star + 1));
        all.insert(all.end(), count, line.substr(0, 8));
    }
    return all;
}

TEST(RecordingReplay, ARecordingReplaysTheSameSessionEveryTime) {
    std::string recording = session();
    testsupport::Run a = replay(recording), b = replay(recording);
    ASSERT_EQ(a.status, 0) << a.err;
    EXPECT_EQ(a.err, "");
    EXPECT_EQ(a.read("snarl.dat").substr(0, 3), "REC") << "the name went into the table";
    EXPECT_EQ(a.read("SNARL14.PIC"), testsupport::read_file(PICTURE_FILE));
    EXPECT_GT(expanded(a.read("hashes.txt")).size(), 800u);
    EXPECT_NE(a.out.find("S n a r l w y r m"), std::string::npos) << "the closing notice";
    ASSERT_EQ(b.status, 0) << b.err;
    for (const char* f : {"snarl.dat", "speaker.log", "hashes.txt", "stdout.txt"})
        EXPECT_EQ(a.read(f), b.read(f)) << f;
}

// The name entry's date is the day in the player's zone, as the window saw it.
TEST(RecordingReplay, TheRecordedZoneGivesThePlayersDates) {
    struct Case {
        int zone;
        const char* date;
    } cases[] = {{0, " 3/ 7/91"}, {14 * 3600, " 3/ 8/91"}, {-(12 * 3600 + 30 * 60), " 3/ 6/91"}};
    for (const Case& c : cases) {
        testsupport::Run r = replay(session(true, c.zone));
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.read("snarl.dat").substr(20 * 4 + 20 * 4 + 20 * 2, 8), c.date) << c.zone;
    }
}

// The window gives the game the date of the moment it reads it, and records that date:
// the replay gives the game the recorded date, whatever the calendar says; a recording
// without dates (made before they were kept) gives the calendar's, as it always did.
TEST(RecordingReplay, TheDateTheGameWasGivenIsTheReplaysToo) {
    // The writer's line reads back as the date.
    FILE* f = std::tmpfile();
    ASSERT_NE(f, nullptr);
    rec::Writer w(f);
    rec::Header h;
    h.game_version = SNARLWYRM_VERSION;
    ASSERT_TRUE(w.header(h));
    w.event({5 * ms, InputKind::key, 'a'});
    w.flush();
    w.date(7 * ms, machine::DosDate{2026, 12, 27});
    w.end(9 * ms, 0);
    std::string text(4096, '\0');
    std::rewind(f);
    text.resize(std::fread(text.data(), 1, text.size(), f));
    std::fclose(f);
    EXPECT_NE(text.find("\n+" + std::to_string(2 * ms) + " date 2026-12-27\n"), std::string::npos)
        << text;
    rec::Parsed p;
    std::string error;
    ASSERT_TRUE(rec::parse(text, p, error)) << error;
    ASSERT_EQ(p.dates.size(), 1u);
    EXPECT_EQ(p.dates[0].year, 2026);
    EXPECT_EQ(p.dates[0].month, 12);
    EXPECT_EQ(p.dates[0].day, 27);
    EXPECT_EQ(p.end_cycles, 9 * ms) << "the date's line keeps the times after it";

    struct Case {
        const char* what;
        std::string line; // put right after the events line
        const char* date;
    } cases[] = {{"no date recorded", "", " 3/ 7/91"},
                 {"the date recorded", "date 2026-12-27\n", "12/27/26"},
                 {"a date out of range", "date 2026-13-01\n", nullptr}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string recording = session();
        recording.insert(recording.find("\nevents\n") + 8, c.line);
        testsupport::Run r = replay(recording);
        if (!c.date) {
            EXPECT_EQ(r.status, 2);
            continue;
        }
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(r.read("snarl.dat").substr(20 * 4 + 20 * 4 + 20 * 2, 8), c.date);
    }
}

TEST(RecordingReplay, ACutRecordingReplaysItsPrefixAndSaysSo) {
    std::string recording = session();
    testsupport::Run whole = replay(recording);
    ASSERT_EQ(whole.status, 0) << whole.err;
    std::vector<std::string> all = expanded(whole.read("hashes.txt"));
    size_t events = recording.find("\nevents\n");
    std::vector<size_t> cuts = {0, 10, events / 2, events + 3};
    for (size_t at = events + 8; at < recording.size(); at += recording.size() / 37)
        cuts.push_back(at);
    cuts.push_back(recording.size() - 1); // all but the end line's newline
    for (size_t cut : cuts) {
        SCOPED_TRACE("cut at byte " + std::to_string(cut) + " of " +
                     std::to_string(recording.size()));
        testsupport::Run r = replay(recording.substr(0, cut));
        EXPECT_EQ(r.status, 3) << r.err;
        EXPECT_NE(r.err.find("cut short"), std::string::npos) << r.err;
        std::vector<std::string> got = expanded(r.read("hashes.txt"));
        ASSERT_LE(got.size(), all.size());
        EXPECT_TRUE(std::equal(got.begin(), got.end(), all.begin()))
            << "the cut replay shows what the whole one showed";
    }
    testsupport::Run killed = replay(session(false)); // the window killed: no end line
    EXPECT_EQ(killed.status, 3);
    EXPECT_NE(killed.err.find("cut short"), std::string::npos) << killed.err;
}

// A replay that does not end as the recording did has parted from it, and says so.
TEST(RecordingReplay, AReplayThatEndsOtherwiseHasParted) {
    std::string recording = session();
    size_t end = recording.rfind("end 0");
    ASSERT_NE(end, std::string::npos);
    size_t end_line = recording.rfind('\n', end) + 1;
    size_t last_event = recording.rfind('\n', end_line - 2) + 1;
    struct Case {
        std::string text;
        const char* says;
        bool stopped_at_the_end;
    } cases[] = {
        {recording.substr(0, end) + "end 1\n", "the recorded one with 1", false},
        // The last Esc at the title never came: the game would go on past the end.
        {recording.substr(0, last_event) + "+1 end 0\n", "goes on past the recording's end", true},
    };
    for (const Case& c : cases) {
        testsupport::Run r = replay(c.text);
        EXPECT_EQ(r.status, 3) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        if (!c.stopped_at_the_end) continue;
        // It stopped at the recorded end, not later.
        rec::Parsed p;
        std::string error;
        ASSERT_TRUE(rec::parse(c.text, p, error)) << error;
        EXPECT_EQ(expanded(r.read("hashes.txt")).size(),
                  machine::core::retrace_index_at(p.end_cycles));
    }
}

TEST(RecordingReplay, AMalformedLineIsReportedWithItsNumber) {
    std::string recording = session();
    size_t line_start = 0;
    int number = 1;
    for (int i = 0; i < 20; ++i, ++number)
        line_start = recording.find('\n', line_start) + 1;
    std::string bad =
        recording.substr(0, line_start) + "+10 move ten 12\n" + recording.substr(line_start);
    testsupport::Run r = replay(bad);
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("recording line " + std::to_string(number) + ": move needs X Y"),
              std::string::npos)
        << r.err;
    EXPECT_FALSE(r.exists("snarl.dat")) << "nothing was run";
}

TEST(RecordingReplay, FilesHereAreNotReplacedUnlessAsked) {
    std::string recording = session();
    std::string mine(380, 'm');
    testsupport::Run kept = replay(recording, {}, {{"snarl.dat", mine}});
    EXPECT_EQ(kept.status, 2);
    EXPECT_NE(kept.err.find("snarl.dat here is not the recording's"), std::string::npos)
        << kept.err;
    EXPECT_EQ(kept.read("snarl.dat"), mine);
    testsupport::Run replaced = replay(recording, {"--overwrite"}, {{"snarl.dat", mine}});
    EXPECT_EQ(replaced.status, 0) << replaced.err;
    EXPECT_EQ(replaced.read("snarl.dat").substr(0, 3), "REC");
    testsupport::Run same =
        replay(recording, {}, {{"SNARL14.PIC", testsupport::read_file(PICTURE_FILE)}});
    EXPECT_EQ(same.status, 0) << "the recording's own picture is already in place: " << same.err;
}

TEST(RecordingReplay, ACheckOfFrameHashesNamesTheFirstRetraceThatDiffers) {
    std::string recording = session();
    testsupport::Run whole = replay(recording);
    ASSERT_EQ(whole.status, 0) << whole.err;
    std::string hashes = whole.read("hashes.txt");
    std::vector<std::string> all = expanded(hashes);
    ASSERT_GT(all.size(), 700u);
    auto check = [&](const std::string& expected) {
        return replay(recording, {"--check-hashes", "expected.txt"}, {{"expected.txt", expected}});
    };
    EXPECT_EQ(check(hashes).status, 0);
    // Retrace 700 changed (the hashes written out one a line).
    std::string one_a_line = "snarlwyrm frame-hashes 1\n";
    for (size_t i = 0; i < all.size(); ++i)
        one_a_line += (i == 699 ? std::string("0badcafe") : all[i]) + "\n";
    testsupport::Run r = check(one_a_line);
    EXPECT_EQ(r.status, 4);
    EXPECT_NE(r.err.find("diverges at retrace 700 "), std::string::npos) << r.err;
    EXPECT_TRUE(r.exists("retrace-700.png"));
    EXPECT_EQ(expanded(r.read("hashes.txt")).size(), 700u) << "the run stopped there";
    // Hashes that end early, or go on after the run.
    size_t first_change = 1;
    while (all[first_change] == all[0])
        ++first_change;
    ASSERT_LT(first_change, all.size());
    r = check("snarlwyrm frame-hashes 1\n" + all[0] + "*" + std::to_string(first_change) + "\n");
    EXPECT_EQ(r.status, 4);
    EXPECT_NE(r.err.find("diverges at retrace " + std::to_string(first_change + 1) + " ("),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("the hashes end at retrace " + std::to_string(first_change)),
              std::string::npos)
        << r.err;
    r = check(hashes + all.back() + "*5\n");
    EXPECT_EQ(r.status, 4);
    EXPECT_NE(
        r.err.find("diverges at retrace " + std::to_string(all.size() + 1) + ": the run ended"),
        std::string::npos)
        << r.err;
    EXPECT_EQ(check("not hashes\n").status, 2);
}

// A file of hashes to check is held to a recording's bounds, packed or not: a small gzip
// that unpacks without end (8.7 MB became 3.9 GB) is refused as it unpacks, and a named
// pipe without a writer is refused at once (it blocked the runner).
TEST(RecordingReplay, HashesToCheckAreHeldToTheBoundsOfARecording) {
    std::string dir = testsupport::scratch_directory();
    ASSERT_EQ(std::system(("cd '" + dir + "' && (echo snarlwyrm frame-hashes 1; yes 00000000) | "
                           "head -c 100000000 | gzip -1 > endless.gz && "
                           "printf 'snarlwyrm frame-hashes 1\\n00000000\\n' | gzip | "
                           "head -c 20 > cut.gz && mkfifo pipe")
                              .c_str()),
              0);
    struct Case {
        const char* file;
        const char* says;
    } cases[] = {
        {"endless.gz", "unpack to more than 67108864 bytes"},
        {"cut.gz", "are not whole gzip"},
        {"pipe", "(Not a regular file)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        testsupport::Run r = replay(session(), {"--check-hashes", dir + "/" + c.file});
        EXPECT_EQ(r.status, 2) << r.err;
        EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
        EXPECT_FALSE(r.exists("snarl.dat")) << "nothing was run";
    }
}

TEST(RecordingReplay, ScriptsHaveFrameHashesAndShotsByRetraceToo) {
    testsupport::RunOptions o;
    o.script = "@500 move 160 100\n@2000 key esc\n";
    o.game_args = {"-notest"};
    o.options = {"--frame-hashes", "hashes.txt", "--shot-at", "70", "at70.png"};
    testsupport::Run a = testsupport::run_headless(o), b = testsupport::run_headless(o);
    ASSERT_EQ(a.status, 0) << a.err;
    EXPECT_EQ(a.read("hashes.txt"), b.read("hashes.txt"));
    EXPECT_GT(expanded(a.read("hashes.txt")).size(), 100u);
    EXPECT_TRUE(a.exists("at70.png"));
    o.options = {"--replay", "x.rec", "--script", "script.txt"};
    EXPECT_EQ(testsupport::run_headless(o).status, 2) << "a replay takes no script";
}

} // namespace
