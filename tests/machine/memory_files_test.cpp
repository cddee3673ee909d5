// The file set in memory behaves as the current directory does under DOS's calls: the
// same steps give the same answers and leave the same files, and while it is in use
// nothing on the disk is read or written.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "machine/core/memory_files.h"
#include "machine/dos.h"
#include "tests/support/headless_run.h"

namespace {

namespace mem = machine::core::memory_files;
using machine::OpenMode;
using machine::SeekFrom;

// Steps through DOS's file calls on snarl.dat and others; each answer as text.
std::vector<std::string> steps() {
    std::vector<std::string> said;
    auto say = [&](long v) { said.push_back(std::to_string(v)); };
    char buffer[64] = {};
    auto bytes = [&](int h, size_t n) {
        long got = machine::dos_read(h, buffer, n);
        said.push_back(got < 0 ? "-1" : std::string(buffer, size_t(got)));
    };
    say(machine::dos_open("absent.dat", OpenMode::read) >= 0);
    say(machine::dos_open("absent.dat", OpenMode::write) >= 0);
    say(machine::dos_open("snarl.dat", OpenMode::create_new) >= 0); // taken
    say(machine::dos_open("../snarl.dat", OpenMode::read) >= 0);
    int h = machine::dos_open("snarl.dat", OpenMode::read);
    say(h >= 0);
    bytes(h, 4);
    say(machine::dos_write(h, "x", 1)); // opened for reading
    say(machine::dos_seek(h, -2, SeekFrom::end));
    bytes(h, 10);
    bytes(h, 10); // at the end
    say(machine::dos_seek(h, -100, SeekFrom::current));
    say(machine::dos_close(h));
    h = machine::dos_open("snarl.dat", OpenMode::write);
    say(machine::dos_write(h, "AB", 2)); // over the start, the rest stays
    say(machine::dos_seek(h, 12, SeekFrom::start));
    say(machine::dos_write(h, "Z", 1)); // past the end: a gap of zeros
    say(machine::dos_seek(h, 5, SeekFrom::start));
    say(machine::dos_truncate(h));
    say(machine::dos_close(h));
    h = machine::dos_open("snarl.dat", OpenMode::read);
    bytes(h, 64);
    say(machine::dos_close(h));
    h = machine::dos_open("new.dat", OpenMode::create_new);
    say(machine::dos_write(h, "new", 3));
    say(machine::dos_close(h));
    // A replacement takes the file's place only when put there.
    h = machine::dos_create_replacement("snarl.dat");
    say(machine::dos_write(h, "dropped", 7));
    say(machine::dos_close(h));
    h = machine::dos_create_replacement("snarl.dat");
    say(machine::dos_write(h, "replaced", 8));
    say(machine::dos_replace_with(h));
    say(machine::dos_delete_file("new.dat"));
    say(machine::dos_delete_file("new.dat"));
    h = machine::dos_create_replacement("made.dat");
    say(machine::dos_write(h, "made", 4));
    say(machine::dos_replace_with(h));
    return said;
}

std::string contents(const std::string& path) {
    return std::filesystem::exists(path) ? testsupport::read_file(path) : "(none)";
}

TEST(MemoryFiles, TheStepsGiveWhatTheDirectoryGives) {
    std::string dir = testsupport::scratch_directory();
    testsupport::write_file(dir + "/snarl.dat", "scores");
    std::string was = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    std::vector<std::string> on_disk = steps();
    std::string disk_table = contents("snarl.dat"), disk_made = contents("made.dat");
    bool disk_new = std::filesystem::exists("new.dat");

    // The same in memory, from a directory that holds other bytes under the same names.
    std::string other = testsupport::scratch_directory();
    testsupport::write_file(other + "/snarl.dat", "the player's own");
    std::filesystem::current_path(other);
    mem::use({{"snarl.dat", "scores"}});
    std::vector<std::string> in_memory = steps();
    mem::FileSet files = mem::files();
    mem::stop();
    EXPECT_EQ(contents("snarl.dat"), "the player's own");
    EXPECT_FALSE(std::filesystem::exists("made.dat"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator("."), {}), 1);
    std::filesystem::current_path(was);

    EXPECT_EQ(in_memory, on_disk);
    mem::FileSet expected = {{"made.dat", disk_made}, {"snarl.dat", disk_table}};
    EXPECT_FALSE(disk_new);
    EXPECT_EQ(files, expected);
    EXPECT_EQ(disk_table, "replaced");
}

} // namespace
