// The files the window's program is given by name (a recording to send, a pad's script)
// are read as the settings are: only a plain file, opened without waiting, and no more
// of it than a bound. A pipe, a link to /dev/zero or a huge file is refused at once; it
// neither holds the program for good nor fills its memory.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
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
// pad), or all it said when it gives up waiting for that; then it is ended.
std::string pad_refusal_from(const std::string& dir) {
    const std::string err = dir + "/err.txt";
    fs::copy_file(PICTURE_FILE, dir + "/SNARL14.PIC");
    pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir(dir.c_str()) != 0) ::_exit(126);
        if (!std::freopen(err.c_str(), "w", stderr) || !std::freopen("/dev/null", "w", stdout))
            ::_exit(126);
        ::setenv("SNARLWYRM_VIRTUAL_PAD", "given.txt", 1);
        ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
        ::setenv("SDL_AUDIODRIVER", "dummy", 1);
        ::setenv("XDG_CONFIG_HOME", (dir + "/config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (dir + "/data").c_str(), 1);
        ::execl(SDL_EXE, SDL_EXE, "-notest", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    const std::string refused = "SNARLWYRM_VIRTUAL_PAD: cannot use given.txt\n";
    std::string said;
    // Not a measure of speed: a bound on a wait that, with the fault, never ends.
    auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (said.find(refused) == std::string::npos && std::chrono::steady_clock::now() < give_up &&
           ::waitpid(pid, nullptr, WNOHANG) == 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        said = testsupport::read_file(err);
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return testsupport::read_file(err);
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
