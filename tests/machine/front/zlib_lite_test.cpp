// The page's zlib streams against zlib itself: what zlib writes is read
// back byte for byte, what the page writes zlib reads, and damage is refused.
#include "machine/front/zlib_lite.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "machine/core/zlib_stream.h"
#include "tests/support/headless_run.h"

namespace {

namespace lite = machine::front::zlib_lite;

// zlib's own stream, as the native builds write recordings.
std::string zlib_stream(const std::string& bytes) {
    std::string out;
    EXPECT_TRUE(machine::core::zlib_compress(bytes, out));
    return out;
}

// Texts for which zlib writes stored, fixed and dynamic blocks: nothing, noise, runs,
// the picture.
std::vector<std::string> samples() {
    std::mt19937 random(7);
    std::string noise(70000, '\0'), runs;
    for (char& c : noise)
        c = char(random());
    for (int i = 0; i < 5000; ++i)
        runs += std::string(size_t(random() % 300), char('a' + random() % 4));
    return {"", "a", noise, runs, testsupport::read_file(PICTURE_FILE)};
}

TEST(ZlibLite, ReadsWhatZlibWrites) {
    for (const std::string& bytes : samples()) {
        std::string out;
        EXPECT_TRUE(lite::uncompress(zlib_stream(bytes), bytes.size(), out)) << bytes.size();
        EXPECT_TRUE(out == bytes) << bytes.size() << " bytes";
    }
}

TEST(ZlibLite, WritesWhatZlibReads) {
    for (const std::string& bytes : samples()) {
        std::string out;
        EXPECT_TRUE(
            machine::core::zlib_uncompress(lite::compress_stored(bytes), bytes.size(), out));
        EXPECT_TRUE(out == bytes) << bytes.size() << " bytes";
    }
}

TEST(ZlibLite, RefusesDamageAndAnotherSize) {
    std::string picture = testsupport::read_file(PICTURE_FILE);
    std::string good = zlib_stream(picture), out;
    EXPECT_FALSE(lite::uncompress(good, picture.size() - 1, out)) << "longer than said";
    EXPECT_FALSE(lite::uncompress(good, picture.size() + 1, out)) << "shorter than said";
    EXPECT_FALSE(lite::uncompress(good.substr(0, good.size() / 2), picture.size(), out));
    for (size_t at : {size_t(0), size_t(1), good.size() / 3, good.size() - 2}) {
        std::string bad = good;
        bad[at] = char(bad[at] ^ 0x5A);
        EXPECT_FALSE(lite::uncompress(bad, picture.size(), out)) << "a byte changed at " << at;
    }
}

} // namespace
