// The window's program as scripts/play.sh leaves it (build/snarlwyrm): --help and
// --version as its first argument are answered as the installed command answers them,
// before anything else; every other first argument is the game's, with its own message.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "snarlwyrm_version.h"
#include "tests/support/headless_run.h"

#ifdef SDL_EXE
namespace {

namespace fs = std::filesystem;

struct Answer {
    int status = -1;
    std::string out, err;
    bool left_files = false; // anything made where it ran, or in its settings folder
};

// The program run with `args` (already quoted for the shell) in an empty scratch folder,
// with no display: an answer that needed a window would fail.
Answer run_program(const std::string& args) {
    const std::string dir = testsupport::scratch_directory();
    const std::string said = testsupport::scratch_directory();
    const std::string command = "cd '" + dir + "' && env -u DISPLAY -u WAYLAND_DISPLAY " +
                                "-u SDL_VIDEODRIVER XDG_CONFIG_HOME='" + dir +
                                "/config' SDL_AUDIODRIVER=dummy timeout 20 '" + SDL_EXE + "' " +
                                args + " > '" + said + "/out.txt' 2> '" + said +
                                "/err.txt' < /dev/null";
    Answer a;
    const int raw = std::system(command.c_str());
    a.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    a.out = testsupport::read_file(said + "/out.txt");
    a.err = testsupport::read_file(said + "/err.txt");
    a.left_files = !fs::is_empty(dir);
    return a;
}

TEST(WindowProgram, AnswersHelpWithTheCommandsLinesAndStartsNothing) {
    for (const char* args : {"--help", "--help -notest", "--help --version"}) {
        SCOPED_TRACE(args);
        const Answer a = run_program(args);
        EXPECT_EQ(a.status, 0) << a.err;
        EXPECT_EQ(
            a.out.rfind("Usage: snarlwyrm [-notest]\n       snarlwyrm --watch RECORDING\n", 0), 0u)
            << a.out;
        for (const char* option :
             {"  -notest ", "  --watch RECORDING", "  --help ", "  --version "})
            EXPECT_NE(a.out.find(option), std::string::npos) << option;
        EXPECT_NE(a.out.find("the directory it runs in"), std::string::npos) << a.out;
        EXPECT_EQ(a.err, "");
        EXPECT_FALSE(a.left_files) << "no table, no settings";
    }
}

TEST(WindowProgram, AnswersVersionWithItsVersion) {
    const Answer a = run_program("--version");
    EXPECT_EQ(a.status, 0) << a.err;
    EXPECT_EQ(a.out, std::string("snarlwyrm ") + SNARLWYRM_VERSION + "\n");
    EXPECT_EQ(a.err, "");
    EXPECT_FALSE(a.left_files);
}

// Only a first argument that is exactly one of the program's own is taken: the rest are
// the game's, which refuses them as it always did (a later --help is not looked at).
TEST(WindowProgram, LeavesEveryOtherFirstArgumentToTheGame) {
    for (const char* arg : {"-help", "--HELP", "--help=all", "--version ", "-v", "--versions"}) {
        SCOPED_TRACE(arg);
        const Answer a = run_program(std::string("'") + arg + "' --help");
        EXPECT_EQ(a.status, 1);
        EXPECT_EQ(a.out, std::string("\nUnknown argument: \"") + arg + "\"\n");
    }
}

} // namespace
#endif
