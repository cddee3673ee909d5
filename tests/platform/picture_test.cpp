// The title picture's run-length code, and reading the file.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "machine/console.h"
#include "machine/dos.h"
#include "machine/testing.h"
#include "platform/picture.h"
#include "platform/video.h"
#include "tests/support/headless_run.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Checks the run-length decoder on small byte strings and on one full-size file, then load_picture
// from the file on disk to the pixel buffer. In the code, 27 is followed by a value and a count,
// and other bytes are single pixels. The loading tests swap in their own picture buffer and
// working directory, and read progress and error lines back from the emulated text screen.
struct DecodeCase {
    const char* name;
    Bytes data;
    size_t capacity;
    Bytes pixels;
};

TEST(DecodePicture, ItemsGivePixels) {
    // In the first case 27, 5, 3 gives three pixels of 5 and the 9 stands for itself. A pixel of
    // value 27 has to be written as a run, since a bare 27 starts one. Output stops at the
    // capacity, and an item cut short by the end of the data adds nothing.
    const DecodeCase cases[] = {
        {"run then literal", {27, 5, 3, 9}, 100, {5, 5, 5, 9}},
        {"the escape value itself", {27, 27, 1}, 100, {27}},
        {"an empty run", {27, 8, 0}, 100, {}},
        {"an empty run between literals", {1, 27, 8, 0, 2}, 100, {1, 2}},
        {"a run past the end is cut off", {27, 4, 200, 7}, 10, Bytes(10, 4)},
        {"literals past the end are dropped", {1, 2, 3}, 2, {1, 2}},
        {"the data ends after the escape", {1, 27}, 100, {1}},
        {"the data ends after the value", {1, 27, 6}, 100, {1}},
        {"no data", {}, 100, {}},
    };
    for (const DecodeCase& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes out(c.capacity + 16, 0xEE); // guard bytes after the capacity
        size_t written = decode_picture(c.data.data(), c.data.size(), out.data(), c.capacity);
        ASSERT_EQ(written, c.pixels.size());
        EXPECT_EQ(Bytes(out.begin(), out.begin() + long(written)), c.pixels);
        // Everything from the returned count on must still be guard bytes, even inside the
        // capacity.
        for (size_t i = written; i < out.size(); ++i)
            ASSERT_EQ(out[i], 0xEE) << "byte " << i;
    }
}

// A file of the right length that decodes to exactly the 64000 pixels: 176 runs and
// 19300 literals.
Bytes full_picture_file() {
    Bytes file;
    for (int run = 0; run < 176; ++run) {
        // The runs give 175 * 254 + 250 = 44700 pixels, and 19300 literals bring that to 64000. In
        // bytes it is 176 * 3 + 19300 = 19828. Run 27 has the value 27, which is harmless because
        // a value byte is not taken as an escape.
        file.insert(file.end(), {27, uint8_t(run), uint8_t(run < 175 ? 254 : 250)});
    }
    for (int i = 0; i < 19300; ++i)
        file.push_back(uint8_t(i % 27 == 0 ? 28 : i % 27));
    return file;
}

TEST(DecodePicture, AFullFileFillsTheBufferExactly) {
    Bytes file = full_picture_file();
    ASSERT_EQ(file.size(), size_t(picture_file_bytes));
    // One byte more than a frame, to show that the decoder stops exactly at the end.
    Bytes out(frame_bytes + 1, 0xEE);
    EXPECT_EQ(decode_picture(file.data(), file.size(), out.data(), frame_bytes), frame_bytes);
    EXPECT_EQ(out[0], 0);
    // Run 0 covers pixels 0 to 253, so pixel 254 is the first one of run 1.
    EXPECT_EQ(out[254], 1);
    EXPECT_EQ(out[frame_bytes - 1], 19299 % 27);
    EXPECT_EQ(out[frame_bytes], 0xEE);
}

// load_picture reads the current directory: each test runs in a scratch one.
class LoadPicture : public ::testing::Test {
  protected:
    void SetUp() override {
        machine::testing::reset_machine();
        previous = std::filesystem::current_path();
        // A directory of its own: ctest runs the tests of this file side by side.
        scratch = testsupport::scratch_directory();
        std::filesystem::current_path(scratch);
        saved_picture = picture_buffer;
        picture_buffer = pixels.data();
    }
    void TearDown() override {
        picture_buffer = saved_picture;
        // Leave the scratch directory before removing it, or the process would be standing in a
        // directory that is gone.
        std::filesystem::current_path(previous);
        std::filesystem::remove_all(scratch);
    }
    static void write_file(const Bytes& bytes) {
        // The stream is a temporary and closes at the end of the statement, so the whole file is
        // on disk before load_picture opens it. An older file is truncated. Binary mode keeps the
        // bytes from being translated.
        std::ofstream("SNARL14.PIC", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    // Exit status, or -1 when load_picture returned.
    static int run_load() {
        // On this machine ending the program is an exception, which lets a test see the status and
        // go on.
        try {
            load_picture();
        } catch (const machine::ProgramExit& exit) {
            return exit.status;
        }
        return -1;
    }
    static std::string text_screen() {
        std::string text;
        const machine::TextCell* cells = machine::console_cells();
        int columns = machine::console_columns();
        for (int row = 0; row < machine::text_rows; ++row) {
            std::string line;
            for (int col = 0; col < columns; ++col) {
                line += char(cells[row * columns + col].character);
            }
            // On a blank row nothing is found, and npos + 1 wraps to 0, so the whole row is
            // erased. Trimming lets the tests match consecutive screen lines with a plain newline
            // between them.
            line.erase(line.find_last_not_of(' ') + 1);
            text += line + "\n";
        }
        return text;
    }
    std::filesystem::path previous, scratch;
    // Filled with 0xEE so that pixels load_picture did not touch can be told from black ones.
    Bytes pixels = Bytes(frame_bytes, 0xEE);
    uint8_t* saved_picture = nullptr;
};

TEST_F(LoadPicture, AFileOfTheRightLengthIsDecodedIntoThePictureBuffer) {
    Bytes file = full_picture_file();
    write_file(file);
    EXPECT_EQ(run_load(), -1);
    Bytes want(frame_bytes);
    decode_picture(file.data(), file.size(), want.data(), frame_bytes);
    EXPECT_EQ(pixels, want);
    EXPECT_NE(text_screen().find("Reading data from SNARL14.PIC ..."), std::string::npos);
}

TEST_F(LoadPicture, WhatAShortPictureLeavesUnpaintedIsBlack) {
    Bytes file(size_t(picture_file_bytes), 9); // 19828 single pixels
    write_file(file);
    EXPECT_EQ(run_load(), -1);
    // The other 44172 pixels held 0xEE before, so load_picture must black them out itself.
    Bytes want(frame_bytes, 0);
    std::fill(want.begin(), want.begin() + picture_file_bytes, uint8_t(9));
    EXPECT_EQ(pixels, want);
}

TEST_F(LoadPicture, AMissingFileEndsWithStatusOne) {
    EXPECT_EQ(run_load(), 1);
    std::string text = text_screen();
    EXPECT_NE(text.find("Reading data from SNARL14.PIC ...\nError opening SNARL14.PIC\n"),
              std::string::npos)
        << text;
}

// A damaged picture is a failure, reported as one: a line after the progress line says
// what is wrong, and the program ends with status 1, as for a missing file.
TEST_F(LoadPicture, AWrongLengthEndsWithStatusOneAndSaysSo) {
    for (long length : {picture_file_bytes - 1, picture_file_bytes + 1, 0L}) {
        SCOPED_TRACE(length);
        // Clears the text screen between lengths, so a message from the round before cannot
        // satisfy the search.
        machine::testing::reset_machine();
        write_file(Bytes(size_t(length), 1));
        EXPECT_EQ(run_load(), 1);
        std::string text = text_screen();
        EXPECT_NE(text.find("Reading data from SNARL14.PIC ...\nWrong length of SNARL14.PIC: " +
                            std::to_string(length) + " bytes, 19828 expected\n"),
                  std::string::npos)
            << text;
        EXPECT_EQ(pixels, Bytes(frame_bytes, 0xEE));
    }
}

} // namespace
