// The window's own recordings of its sessions: where they go, their names, and that only
// the newest few of them stay.
#include "machine/sdl/session_recordings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>

#include "tests/support/headless_run.h"

namespace {

namespace fs = std::filesystem;
namespace sr = machine::sdl::session_recordings;

TEST(SessionRecordings, GoToTheDataHomeOfTheBaseDirectories) {
    struct Case {
        const char* xdg;
        const char* home;
        const char* folder;
    } cases[] = {
        {"/data", "/home/p", "/data/snarlwyrm/recordings"},
        {nullptr, "/home/p", "/home/p/.local/share/snarlwyrm/recordings"},
        {"relative/data", "/home/p", "/home/p/.local/share/snarlwyrm/recordings"},
        {"", "/home/p", "/home/p/.local/share/snarlwyrm/recordings"},
        {nullptr, nullptr, ""},
        {nullptr, "relative", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sr::folder(c.xdg, c.home), c.folder) << (c.xdg ? c.xdg : "(none)");
}

TEST(SessionRecordings, AreNamedByTheirStartAndTheirBestScore) {
    std::tm t{};
    t.tm_year = 126;
    t.tm_mon = 11;
    t.tm_mday = 26;
    t.tm_hour = 14;
    t.tm_min = 3;
    t.tm_sec = 5;
    std::string playing = sr::playing_name(t);
    EXPECT_EQ(playing, "snarlwyrm-2026-12-26-140305.rec");
    EXPECT_EQ(sr::ended_name(playing, 4210), "snarlwyrm-2026-12-26-140305-04210.rec");
    EXPECT_EQ(sr::ended_name(playing, 0), "snarlwyrm-2026-12-26-140305-00000.rec");
    EXPECT_EQ(sr::ended_name(playing, 1234567), "snarlwyrm-2026-12-26-140305-1234567.rec");
}

TEST(SessionRecordings, OnlyTheNewestStayAndNothingElseIsTouched) {
    std::string dir = testsupport::scratch_directory();
    std::set<std::string> all = {
        "snarlwyrm-2026-12-24-235959-00100.rec", "snarlwyrm-2026-12-25-000001-05000.rec",
        "snarlwyrm-2026-12-25-120000.rec", // a session that was killed: no score
        "snarlwyrm-2026-12-25-120000-2-00040.rec", "snarlwyrm-2027-01-02-080000-00000.rec"};
    std::set<std::string> others = {"notes.txt", "snarlwyrm-best.rec", "game.rec"};
    for (const std::string& n : all)
        testsupport::write_file(dir + "/" + n, "snarlwyrm recording 1\n");
    for (const std::string& n : others)
        testsupport::write_file(dir + "/" + n, "mine\n");
    sr::prune(dir, 3);
    std::set<std::string> left;
    for (const auto& e : fs::directory_iterator(dir))
        left.insert(e.path().filename().string());
    std::set<std::string> expected = others;
    expected.insert({"snarlwyrm-2026-12-25-120000.rec", "snarlwyrm-2026-12-25-120000-2-00040.rec",
                     "snarlwyrm-2027-01-02-080000-00000.rec"});
    EXPECT_EQ(left, expected);
    sr::prune(dir, 0);
    left.clear();
    for (const auto& e : fs::directory_iterator(dir))
        left.insert(e.path().filename().string());
    EXPECT_EQ(left, others);
}

} // namespace
