// The fuzz targets' seed corpus replayed through the same checks as the fuzzers, so
// that every build guards the inputs the fuzzers started from or found.
#include "fuzz/targets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "records/data_file_calls.h"
#include "tests/records/records_support.h"
#include "tests/support/headless_run.h"

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> corpus(const std::string& target) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(fs::path(SOURCE_DIR) / "fuzz/corpus" / target))
        if (entry.is_regular_file()) files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    return files;
}

std::string check(std::string (*target)(const uint8_t*, size_t), const std::string& bytes) {
    return target(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

TEST(FuzzCorpus, PicturesDecodeWithinTheBuffer) {
    std::vector<fs::path> files = corpus("picture");
    ASSERT_FALSE(files.empty());
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        EXPECT_EQ(check(fuzz::check_picture, testsupport::read_file(file.string())), "");
    }
}

using Target = std::string (*)(const uint8_t*, size_t);

// The table on the disk, and in memory.
class DataFileTarget : public testing::TestWithParam<Target> {};

TEST_P(DataFileTarget, DataFilesLoadShowAndTakeANewEntry) {
    std::vector<fs::path> files = corpus("data_file");
    ASSERT_FALSE(files.empty());
    records_test::ScratchDirectory directory;
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        EXPECT_EQ(check(GetParam(), testsupport::read_file(file.string())), "");
    }
    // Files no seed is: empty, and the table with its last byte missing.
    std::string table = testsupport::read_file(files.front().string());
    EXPECT_EQ(check(GetParam(), ""), "");
    EXPECT_EQ(check(GetParam(), table.substr(0, table.size() - 1)), "");
}

TEST(FuzzCorpus, RecordingsReadBackAsWritten) {
    std::vector<fs::path> files = corpus("recording");
    ASSERT_FALSE(files.empty());
    records_test::ScratchDirectory directory;
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        std::string text = testsupport::read_file(file.string());
        EXPECT_EQ(check(fuzz::check_recording, text), "");
        for (size_t cut = 0; cut < text.size(); ++cut)
            ASSERT_EQ(check(fuzz::check_recording, text.substr(0, cut)), "") << "cut at " << cut;
    }
}

// The second target's check plays each seed's game too, in a process of its own.
TEST(FuzzCorpus, RecordingsPlayTheirGamesToTheirEndOrTheBound) {
    std::vector<fs::path> files = corpus("recording");
    ASSERT_FALSE(files.empty());
    records_test::ScratchDirectory directory;
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.filename().string());
        EXPECT_EQ(check(fuzz::check_recording_replay, testsupport::read_file(file.string())), "");
    }
}

// The check itself must see a save that goes wrong: here no write reaches the file, so
// the table saved is not the one entered.
TEST_P(DataFileTarget, SeesALostSave) {
    records_test::ScratchDirectory directory;
    std::string table = testsupport::read_file(
        (fs::path(SOURCE_DIR) / "fuzz/corpus/data_file/played.dat").string());
    data_file_calls.write = [](int, const void*, size_t) { return -1L; };
    std::string fault = check(GetParam(), table);
    data_file_calls = machine_file_calls;
    EXPECT_EQ(fault, "snarl.dat does not hold the table after the save");
}

// And one that leaves a file of its own beside the table.
TEST_P(DataFileTarget, SeesAFileLeftBesideTheTable) {
    records_test::ScratchDirectory directory;
    std::string table = testsupport::read_file(
        (fs::path(SOURCE_DIR) / "fuzz/corpus/data_file/played.dat").string());
    data_file_calls.replace_with = [](int handle) {
        machine::dos_close(machine::dos_open("snarl.bak", machine::OpenMode::create_new));
        return machine::dos_replace_with(handle);
    };
    std::string fault = check(GetParam(), table);
    data_file_calls = machine_file_calls;
    EXPECT_EQ(fault, "the save left a file beside snarl.dat");
}

INSTANTIATE_TEST_SUITE_P(FuzzCorpus, DataFileTarget,
                         testing::Values(&fuzz::check_data_file, &fuzz::check_data_file_in_memory),
                         [](const testing::TestParamInfo<Target>& param) {
                             return param.index == 0 ? "OnDisk" : "InMemory";
                         });

} // namespace
