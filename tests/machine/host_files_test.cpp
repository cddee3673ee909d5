// The host's files: a whole-file read takes only a plain file, never waits and never
// reads past its bound; a whole-file write replaces in one step, through links to the
// file they lead to, and leaves alone what it may not replace.
#include "machine/core/host_files.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/headless_run.h"

namespace {

namespace fs = std::filesystem;
namespace files = machine::core::host_files;

void shell(const std::string& command) {
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

std::vector<std::string> names_in(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(HostFiles, AWholeReadTakesOnlyAPlainFileWithinItsBound) {
    const std::string dir = testsupport::scratch_directory();
    const struct {
        const char* what;
        std::string make; // a shell command that makes "it" in the folder
        files::Links links;
        int error; // 0: read whole
        std::string bytes;
    } cases[] = {
        {"a plain file", "printf 'volume = 5' >it", files::Links::follow, 0, "volume = 5"},
        {"an empty file", ": >it", files::Links::follow, 0, ""},
        {"a file of exactly the bound", "head -c 1000 /dev/zero | tr '\\0' x >it",
         files::Links::follow, 0, std::string(1000, 'x')},
        {"a byte more than the bound", "head -c 1001 /dev/zero >it", files::Links::follow, EFBIG,
         ""},
        {"a sparse file of 3 GiB", "truncate -s 3G it", files::Links::follow, EFBIG, ""},
        {"a pipe nothing writes to", "mkfifo it", files::Links::follow, EINVAL, ""},
        {"a link to /dev/zero", "ln -s /dev/zero it", files::Links::follow, EINVAL, ""},
        {"a folder", "mkdir it", files::Links::follow, EISDIR, ""},
        {"nothing", "true", files::Links::follow, ENOENT, ""},
        {"a link, followed", "printf abc >to && ln -s to it", files::Links::follow, 0, "abc"},
        {"a link, refused", "printf abc >to && ln -s to it", files::Links::refuse, ELOOP, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir);
        fs::create_directory(dir);
        shell("cd '" + dir + "' && " + c.make);
        std::string bytes = "left over";
        files::Failure why;
        bool read = files::read_whole(dir + "/it", 1000, bytes, why, c.links);
        EXPECT_EQ(read, c.error == 0) << why.words;
        EXPECT_EQ(why.error, c.error) << why.words;
        EXPECT_EQ(bytes, c.bytes);
        if (!read) {
            EXPECT_FALSE(why.words.empty());
        }
    }
    fs::remove_all(dir);
}

TEST(HostFiles, AWholeWriteReplacesTheFileALinkLeadsTo) {
    const std::string dir = testsupport::scratch_directory();
    shell("cd '" + dir + "' && mkdir dots && printf old >dots/it.ini && ln -s dots/it.ini it");
    files::Failure why;
    ASSERT_TRUE(files::write_whole(dir + "/it", "new", files::Target::the_file, why)) << why.words;
    EXPECT_TRUE(fs::is_symlink(dir + "/it")) << "the link stays a link";
    EXPECT_EQ(testsupport::read_file(dir + "/dots/it.ini"), "new");
    EXPECT_EQ(names_in(dir + "/dots"), std::vector<std::string>{"it.ini"});
    EXPECT_EQ(names_in(dir), (std::vector<std::string>{"dots", "it"}));

    // The name itself, where the link is what is replaced.
    ASSERT_TRUE(files::write_whole(dir + "/it", "mine", files::Target::the_name, why));
    EXPECT_FALSE(fs::is_symlink(dir + "/it"));
    EXPECT_EQ(testsupport::read_file(dir + "/it"), "mine");
    EXPECT_EQ(testsupport::read_file(dir + "/dots/it.ini"), "new");
    fs::remove_all(dir);
}

TEST(HostFiles, AWholeWriteLeavesAloneWhatItMayNotReplace) {
    const std::string dir = testsupport::scratch_directory();
    const struct {
        const char* what;
        std::string make;
        int error;
    } cases[] = {
        {"a read-only file", "printf old >it && chmod 444 it", EACCES},
        {"a file with a second name", "printf old >it && ln it also", EMLINK},
        {"a pipe", "mkfifo it", EINVAL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(dir);
        fs::create_directory(dir);
        shell("cd '" + dir + "' && " + c.make);
        std::vector<std::string> before = names_in(dir);
        files::Failure why;
        EXPECT_FALSE(files::write_whole(dir + "/it", "new", files::Target::the_file, why));
        EXPECT_EQ(why.error, c.error) << why.words;
        EXPECT_EQ(names_in(dir), before) << "nothing made beside it";
        if (fs::is_regular_file(dir + "/it")) {
            EXPECT_EQ(testsupport::read_file(dir + "/it"), "old");
        }
    }
    fs::remove_all(dir);
}

} // namespace
