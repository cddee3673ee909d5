// The golden sessions: real play recorded in the window (scripts/record-golden.sh),
// replayed with the screen at every retrace checked against the hashes kept with them.
// A change to the game that alters play fails here with "diverges at retrace N"; after
// a deliberate one, record them again (docs/developing.md, "The golden sessions").
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/support/headless_run.h"

namespace {

namespace fs = std::filesystem;

const std::string golden = std::string(SOURCE_DIR) + "/tests/golden/";

// Replays a golden with its hashes checked. Where it diverges, this build's picture of
// that retrace is kept beside the test (the scratch directory goes), and the failure
// says how to see the expected one.
testsupport::Run replay(const std::string& name, std::vector<std::string> more = {}) {
    testsupport::RunOptions o;
    o.with_picture = false; // the recording brings its own
    o.options = {"--replay", golden + name + ".rec", "--check-hashes",
                 golden + name + ".hashes.gz"};
    o.options.insert(o.options.end(), more.begin(), more.end());
    testsupport::Run r = testsupport::run_headless(o);
    for (const auto& entry : fs::directory_iterator(r.dir)) {
        std::string file = entry.path().filename().string();
        if (file.rfind("retrace-", 0) != 0) continue;
        fs::path kept = fs::current_path() / ("golden-" + name + "-" + file);
        fs::copy_file(entry.path(), kept, fs::copy_options::overwrite_existing);
        std::string retrace = file.substr(8, file.size() - 12);
        r.err += "this build's picture of it: " + kept.string() +
                 "\nthe expected one: scripts/golden-expected.sh " + name + " " + retrace +
                 "\nafter a deliberate change to play: scripts/record-golden.sh\n";
    }
    return r;
}

TEST(Golden, TheTitleTheOptionsAndQuit) {
    testsupport::Run r = replay("title-options");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("S n a r l w y r m"), std::string::npos) << "the closing notice";
}

TEST(Golden, AGameToANameEntry) {
    testsupport::Run r = replay("name-entry");
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.read("snarl.dat").substr(0, 4), std::string("GLD\0", 4)) << "the name entered";
}

TEST(Golden, AnInvincibleGameThroughLevelFivesInsectWave) {
    testsupport::Run r = replay("insect-wave", {"--frame-hashes", "hashes.txt"});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    // Level 5 had come 50 seconds before the end: its wave of 45 seconds was played.
    size_t retraces = 0;
    std::string hashes = r.read("hashes.txt");
    for (size_t at = hashes.find('\n') + 1; at < hashes.size();) {
        size_t end = hashes.find('\n', at);
        std::string line = hashes.substr(at, end - at);
        at = end + 1;
        if (line.empty() || line[0] == '#') continue;
        size_t star = line.find('*');
        retraces += star == std::string::npos ? 1 : std::stoul(line.substr(star + 1));
    }
    ASSERT_GT(retraces, 50u * 70);
    testsupport::Run at =
        replay("insect-wave", {"--text-at", std::to_string(retraces - 50 * 70), "level.txt"});
    EXPECT_NE(at.read("level.txt").find("Lvl:5"), std::string::npos) << at.read("level.txt");
}

} // namespace
