// The page's zlib streams against zlib itself: what zlib writes at any level is read
// back byte for byte, what the page writes zlib reads, and damage is refused.
#include "machine/front/zlib_lite.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>
#include <string>

#include "tests/support/headless_run.h"

namespace {

namespace lite = machine::front::zlib_lite;

std::string zlib_stream(const std::string& bytes, int level) {
    uLongf size = compressBound(uLong(bytes.size()));
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size,
              reinterpret_cast<const Bytef*>(bytes.data()), uLong(bytes.size()), level);
    out.resize(size);
    return out;
}

// Texts that give stored, fixed and dynamic blocks: nothing, noise, runs, the picture.
std::vector<std::string> samples() {
    std::mt19937 random(7);
    std::string noise(70000, '\0'), runs;
    for (char& c : noise)
        c = char(random());
    for (int i = 0; i < 5000; ++i)
        runs += std::string(size_t(random() % 300), char('a' + random() % 4));
    return {"", "a", noise, runs, testsupport::read_file(PICTURE_FILE)};
}

TEST(ZlibLite, ReadsWhatZlibWritesAtEveryLevel) {
    for (const std::string& bytes : samples()) {
        for (int level : {0, 1, 6, 9}) {
            std::string out;
            EXPECT_TRUE(lite::uncompress(zlib_stream(bytes, level), bytes.size(), out))
                << bytes.size() << " bytes at level " << level;
            EXPECT_TRUE(out == bytes) << bytes.size() << " bytes at level " << level;
        }
    }
}

TEST(ZlibLite, WritesWhatZlibReads) {
    for (const std::string& bytes : samples()) {
        std::string stream = lite::compress_stored(bytes), out(bytes.size() + 1, '\0');
        uLongf got = uLongf(out.size());
        ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(out.data()), &got,
                             reinterpret_cast<const Bytef*>(stream.data()), uLong(stream.size())),
                  Z_OK);
        out.resize(got);
        EXPECT_TRUE(out == bytes) << bytes.size() << " bytes";
    }
}

TEST(ZlibLite, RefusesDamageAndAnotherSize) {
    std::string picture = testsupport::read_file(PICTURE_FILE);
    std::string good = zlib_stream(picture, 9), out;
    EXPECT_FALSE(lite::uncompress(good, picture.size() - 1, out)) << "longer than said";
    EXPECT_FALSE(lite::uncompress(good, picture.size() + 1, out)) << "shorter than said";
    EXPECT_FALSE(lite::uncompress(good.substr(0, good.size() / 2), picture.size(), out));
    for (size_t at : {size_t(0), size_t(1), good.size() / 3, good.size() - 2}) {
        std::string bad = good;
        bad[at] = char(bad[at] ^ 0x5A);
        EXPECT_FALSE(lite::uncompress(bad, picture.size(), out))
            << "a byte changed at " << at;
    }
}

} // namespace
