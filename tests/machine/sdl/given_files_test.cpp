// The files the window's program is given by name (a recording to send, a pad's script)
// are read as the settings are: only a plain file, opened without waiting, and no more
// of it than a bound. A pipe, a link to /dev/zero or a huge file is refused at once; it
// neither holds the program for good nor fills its memory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/headless_run.h"

#ifdef SDL_EXE
namespace {

namespace fs = std::filesystem;

struct GivenFile {
    const char* what;
    const char* make; // run in the scratch folder, making given.txt
    const char* why;  // the host's words for the refusal
};
const GivenFile hostile_files[] = {
    {"a pipe", "mkfifo given.txt", "Not a regular file"},
    {"a link to /dev/zero", "ln -s /dev/zero given.txt", "Not a regular file"},
    {"a folder", "mkdir given.txt", "Is a directory"},
};

void make_in(const std::string& dir, const char* command) {
    ASSERT_EQ(std::system(("cd '" + dir + "' && " + command).c_str()), 0) << command;
}

// A sparse file one byte longer than `bound`, read back as the host's refusal says.
std::string sparse_past(const std::string& dir, size_t bound) {
    const std::string command = "truncate -s " + std::to_string(bound + 1) + " given.txt";
    make_in(dir, command.c_str());
    return "Larger than " + std::to_string(bound) + " bytes";
}

struct Ended {
    int status = -1;
    std::string err;
};

// snarlwyrm --submit of the folder's given.txt, to a hall that is never reached: the file
// is refused before anything is sent. `timeout` ends a program that hangs on the file.
Ended submit_from(const std::string& dir) {
    const std::string said = testsupport::scratch_directory();
    const std::string err = said + "/err.txt";
    const std::string command = "cd '" + dir + "' && timeout 60 '" + SDL_EXE +
                                "' --submit given.txt http://127.0.0.1:9/ > /dev/null 2> '" +
                                err + "' < /dev/null";
    const int raw = std::system(command.c_str());
    Ended e;
    e.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    e.err = testsupport::read_file(err);
    fs::remove_all(said);
    return e;
}

TEST(GivenFiles, ARecordingToSendIsOnlyAPlainFileOfAtMostWhatAHallTakes) {
    std::vector<GivenFile> cases(std::begin(hostile_files), std::end(hostile_files));
    cases.push_back({"a sparse file past 16 MiB", nullptr, nullptr});
    for (const GivenFile& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = testsupport::scratch_directory();
        std::string why = c.why ? c.why : sparse_past(dir, 16 << 20);
        if (c.make) make_in(dir, c.make);
        const Ended e = submit_from(dir);
        EXPECT_EQ(e.status, 2);
        EXPECT_EQ(e.err, "snarlwyrm: cannot read given.txt (" + why + ")\n");
        fs::remove_all(dir);
    }
}

// The window's game with SNARLWYRM_VIRTUAL_PAD=given.txt, on SDL's offscreen driver: what
// it says on its standard error once it has refused the script (it plays on without the
// pad; it is ended then), or, where it never does, all it said in the minute it is given.
// The game is the shell's own child, so that the kill ends it: under a `timeout` killed
// in its place it went on playing for good, holding what the test's runner had open.
std::string pad_refusal_from(const std::string& dir) {
    fs::copy_file(PICTURE_FILE, dir + "/SNARL14.PIC");
    const std::string command =
        "cd '" + dir + "' && { SNARLWYRM_VIRTUAL_PAD=given.txt SDL_VIDEODRIVER=offscreen "
        "SDL_AUDIODRIVER=dummy XDG_CONFIG_HOME=\"$PWD/config\" XDG_DATA_HOME=\"$PWD/data\" "
        "'" + SDL_EXE + "' -notest > /dev/null 2> err.txt < /dev/null & "
        "game=$! waits=0; until grep -q 'cannot use given.txt' err.txt || ! kill -0 $game || "
        "[ $waits -ge 1200 ]; do sleep 0.05; waits=$((waits + 1)); done 2> /dev/null; "
        "kill -KILL $game 2> /dev/null; wait $game; } ";
    (void)std::system(command.c_str());
    return testsupport::read_file(dir + "/err.txt");
}

TEST(GivenFiles, APadScriptIsOnlyAPlainFileOfAtMostAMebibyte) {
    std::vector<GivenFile> cases(std::begin(hostile_files), std::end(hostile_files));
    cases.push_back({"a sparse file past 1 MiB", nullptr, nullptr});
    for (const GivenFile& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string dir = testsupport::scratch_directory();
        std::string why = c.why ? c.why : sparse_past(dir, 1 << 20);
        if (c.make) make_in(dir, c.make);
        const std::string said = pad_refusal_from(dir);
        EXPECT_NE(said.find("snarlwyrm: given.txt: " + why + "\n"
                            "snarlwyrm: SNARLWYRM_VIRTUAL_PAD: cannot use given.txt\n"),
                  std::string::npos)
            << said;
        fs::remove_all(dir);
    }
}

} // namespace
#endif
