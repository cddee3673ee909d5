// The window's side of the hall: snarlwyrm --submit sends a recording and prints the
// outcome, and the window keeps its last sessions' recordings for it to send.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "tests/hall/hall_support.h"

#ifdef SDL_EXE
namespace {

namespace fs = std::filesystem;
using namespace hallsupport;

struct Ran {
    int status = -1;
    std::string out, err;
};

// A program with these arguments and extra environment; SIGTERM after `term_after` seconds
// (0: never).
Ran run(std::vector<std::string> argv, std::vector<std::string> env, double term_after = 0,
        const std::string& folder = "") {
    Scratch out;
    pid_t pid = ::fork();
    if (pid == 0) {
        if (!folder.empty() && ::chdir(folder.c_str()) != 0) ::_exit(126);
        for (std::string& e : env)
            ::putenv(e.data());
        std::freopen((out.path() + "/out").c_str(), "w", stdout);
        std::freopen((out.path() + "/err").c_str(), "w", stderr);
        std::vector<char*> a;
        for (std::string& s : argv)
            a.push_back(s.data());
        a.push_back(nullptr);
        ::execv(a[0], a.data());
        ::_exit(127);
    }
    if (term_after > 0) {
        std::this_thread::sleep_for(std::chrono::duration<double>(term_after));
        ::kill(pid, SIGTERM);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    Ran r;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = read_file(out.path() + "/out");
    r.err = read_file(out.path() + "/err");
    return r;
}

TEST(Submit, SendsARecordingAndPrintsTheOutcome) {
    Scratch scratch;
    HallProcess hall({"--database", scratch.path() + "/hall.db", "--workers", "1"});
    std::string url = "http://127.0.0.1:" + std::to_string(hall.port()) + "/";
    write_file(scratch.path() + "/good.rec", golden_of_this_build("name-entry"));
    write_file(scratch.path() + "/other.rec", golden("name-entry"));
    write_file(scratch.path() + "/notes.txt", "not a recording\n");
    int closed = 0;
    {
        HallProcess gone({"--database", scratch.path() + "/gone.db", "--workers", "0"});
        closed = gone.port();
    }
    struct Case {
        std::string file, url;
        int status;
        const char* says;
    } cases[] = {
        {"good.rec", url, 0, "Verified: GLD 3072 (place 1 in the table, 1 in the hall)."},
        {"other.rec", url, 1, "Refused: its SNARL14.PIC is not the game's own"},
        {"notes.txt", url, 2, "is not a recording of a session"},
        {"good.rec", "http://127.0.0.1:" + std::to_string(closed) + "/", 2, "not sent:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file + " to " + c.url);
        Ran r = run({SDL_EXE, "--submit", scratch.path() + "/" + c.file, c.url}, {});
        EXPECT_EQ(r.status, c.status) << r.out << r.err;
        EXPECT_NE((r.out + r.err).find(c.says), std::string::npos) << r.out << r.err;
        if (c.status != 2) {
            EXPECT_NE(r.out.find("the inputs of one session and the high-score table it began "
                                 "with"),
                      std::string::npos);
        }
    }
}

TEST(WindowRecordings, TheLastSessionsAreKeptAndReplay) {
    Scratch scratch;
    std::string config = scratch.path() + "/config", data = scratch.path() + "/data";
    fs::create_directories(config + "/snarlwyrm");
    write_file(config + "/snarlwyrm/settings.ini", "recordings_kept = 2\n");
    std::string game = scratch.path() + "/game"; // where the game finds its picture
    fs::create_directories(game);
    fs::copy_file(PICTURE_FILE, game + "/SNARL14.PIC");
    for (int session = 0; session < 3; ++session) {
        Ran r = run({SDL_EXE, "-notest"},
                    {"XDG_CONFIG_HOME=" + config, "XDG_DATA_HOME=" + data,
                     "SDL_VIDEODRIVER=offscreen", "SDL_AUDIODRIVER=dummy"},
                    0.8, game);
        ASSERT_EQ(r.status, 0) << r.err;
        std::this_thread::sleep_for(std::chrono::milliseconds(1100)); // another second's name
    }
    std::vector<std::string> kept;
    for (const auto& e : fs::directory_iterator(data + "/snarlwyrm/recordings"))
        kept.push_back(e.path().string());
    ASSERT_EQ(kept.size(), 2u);
    for (const std::string& path : kept) {
        SCOPED_TRACE(path);
        std::string name = fs::path(path).filename().string();
        EXPECT_EQ(name.rfind("snarlwyrm-", 0), 0u);
        EXPECT_EQ(name.substr(name.size() - 10), "-00000.rec") << "no entry: a best score of 0";
        Scratch replay;
        Ran r = run({runner_exe(), "--replay", path, "--summary", replay.path() + "/s.json"}, {});
        EXPECT_NE(read_file(replay.path() + "/s.json").find("\"ended\": \"as recorded\""),
                  std::string::npos)
            << r.err;
    }
}

} // namespace
#endif
