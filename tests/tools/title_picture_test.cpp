// The title picture file: the committed copy is what the generator draws now, it has the
// one length the game accepts, it decodes to exactly one screen, and its bottom band shows
// the four menu buttons inside the areas where a click counts.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr size_t file_bytes = 19828;
constexpr size_t screen_pixels = 64000;
constexpr int width = 320;

std::vector<uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// The game's loop: 27 starts an item (value, count); any other byte is one pixel. Counts
// every pixel asked for, so an overlong file shows.
std::vector<uint8_t> decode(const std::vector<uint8_t>& bytes, size_t& asked) {
    std::vector<uint8_t> out;
    asked = 0;
    for (size_t i = 0; i < bytes.size();) {
        if (bytes[i] == 27) {
            if (i + 2 >= bytes.size()) break;
            for (int n = 0; n < bytes[i + 2]; ++n, ++asked)
                if (out.size() < screen_pixels) out.push_back(bytes[i + 1]);
            i += 3;
        } else {
            if (out.size() < screen_pixels) out.push_back(bytes[i]);
            ++asked;
            ++i;
        }
    }
    return out;
}

const std::string committed = std::string(SOURCE_DIR) + "/assets/SNARL14.PIC";

TEST(TitlePicture, CommittedFileHasTheLengthTheGameAccepts) {
    EXPECT_EQ(read_file(committed).size(), file_bytes);
}

TEST(TitlePicture, CommittedFileIsWhatTheGeneratorDrawsNow) {
    const std::vector<uint8_t> built = read_file(PICTURE_FILE);
    ASSERT_EQ(built.size(), file_bytes) << PICTURE_FILE;
    EXPECT_TRUE(read_file(committed) == built)
        << "assets/SNARL14.PIC is stale: copy the build's SNARL14.PIC over it";
}

TEST(TitlePicture, DecodesToExactlyOneScreen) {
    const std::vector<uint8_t> bytes = read_file(committed);
    ASSERT_EQ(bytes.size(), file_bytes);
    size_t asked = 0;
    decode(bytes, asked);
    EXPECT_EQ(asked, screen_pixels);
    // The last item must end with the file: the game reads on to the end.
    size_t i = 0;
    while (i < bytes.size())
        i += bytes[i] == 27 ? 3 : 1;
    EXPECT_EQ(i, bytes.size());
}

// A click counts only strictly inside a zone (columns 1..78 of each 80, rows 177..198), so
// the zones' edges show only the band's ground and each button, frame and label, lies
// within.
TEST(TitlePicture, MenuButtonsLieInsideTheirClickableAreas) {
    size_t asked = 0;
    const std::vector<uint8_t> picture = decode(read_file(committed), asked);
    ASSERT_EQ(picture.size(), screen_pixels);
    auto at = [&picture](int x, int y) { return picture[static_cast<size_t>(y * width + x)]; };

    const uint8_t ground = at(0, 176);
    std::set<std::vector<uint8_t>> faces;
    for (int zone = 0; zone < 4; ++zone) {
        const int left = zone * 80, right = left + 79;
        for (int x = left; x <= right; ++x) {
            EXPECT_EQ(at(x, 176), ground) << "zone " << zone << " column " << x;
            EXPECT_EQ(at(x, 199), ground) << "zone " << zone << " column " << x;
        }
        for (int y = 176; y <= 199; ++y) {
            EXPECT_EQ(at(left, y), ground) << "zone " << zone << " row " << y;
            EXPECT_EQ(at(right, y), ground) << "zone " << zone << " row " << y;
        }
        // Inside: a frame all round and something drawn on the face.
        int frame_left = left + 1;
        while (frame_left < right && at(frame_left, 187) == ground)
            ++frame_left;
        int frame_right = right - 1;
        while (frame_right > left && at(frame_right, 187) == ground)
            --frame_right;
        ASSERT_LT(frame_left + 40, frame_right) << "zone " << zone << " has no button";
        const uint8_t frame = at(frame_left, 187);
        int top = 177;
        while (at(frame_left, top) != frame)
            ++top;
        int bottom = 198;
        while (at(frame_left, bottom) != frame)
            --bottom;
        for (int x = frame_left; x <= frame_right; ++x) {
            EXPECT_EQ(at(x, top), frame) << "zone " << zone << " top edge at " << x;
            EXPECT_EQ(at(x, bottom), frame) << "zone " << zone << " bottom edge at " << x;
        }
        std::vector<uint8_t> face;
        std::set<uint8_t> colours;
        for (int y = top + 1; y < bottom; ++y)
            for (int x = frame_left + 1; x < frame_right; ++x) {
                face.push_back(at(x, y));
                colours.insert(at(x, y));
            }
        EXPECT_GE(colours.size(), 3u) << "zone " << zone << " shows no label";
        faces.insert(face);
    }
    EXPECT_EQ(faces.size(), 4u) << "two buttons carry the same label";
}

} // namespace
