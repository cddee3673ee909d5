// The runner's sandbox: a test build of the runner that misbehaves in one way at a time
// is stopped by the limit for that way, and the real runner replays real sessions in it.
#include <gtest/gtest.h>
#include <grp.h>
#include <netinet/in.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "hall/sandbox.h"
#include "hall/verify.h"
#include "tests/hall/hall_support.h"

namespace {

using End = hall::SandboxRun::End;
using namespace hallsupport;

constexpr bool sanitized = hall::sanitized_build;

hall::SandboxRun misbehave(const hall::Sandbox& sandbox, const std::string& how,
                           hall::SandboxLimits limits, const Scratch& folder) {
    write_file(folder.path() + "/game.rec", how + "\n");
    return sandbox.run({MISBEHAVING_RUNNER, "--replay", "game.rec", "--summary", "summary.json"},
                       folder.path(), limits, hall::VerifierOptions().env);
}

TEST(Sandbox, EachLimitStopsItsMisbehaviour) {
    hall::Sandbox sandbox(hall::runner_system_calls());
    Scratch outside;
    std::string planted = outside.path() + "/planted";
    struct Case {
        std::string how;
        void (*tighten)(hall::SandboxLimits&);
        End end;
        int status; // for those that end by themselves: the errno of the call refused
        bool needs_namespaces;
    } cases[] = {
        {"spin", [](hall::SandboxLimits& l) { l.cpu_seconds = 1; }, End::cpu_limit, 0, false},
        {"sleep", [](hall::SandboxLimits& l) { l.wall_seconds = 1; }, End::wall_limit, 0, false},
        {"socket", nullptr, End::system_call, 0, false},
        {"fork", nullptr, End::system_call, 0, false}, // the filter (the limit: below)
        {"exec", nullptr, End::system_call, 0, false},
        {"big-file", [](hall::SandboxLimits& l) { l.file_bytes = 1 << 20; },
         End::file_size_limit, 0, false},
        {"open-files", [](hall::SandboxLimits& l) { l.open_files = 16; }, End::exited, EMFILE,
         false},
        {"memory", [](hall::SandboxLimits& l) { l.memory_bytes = 256 << 20; }, End::exited,
         ENOMEM, false},
        {"write-outside " + planted, nullptr, End::exited, EROFS, true},
        {"a line it does not know", nullptr, End::exited, 100, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        if (c.needs_namespaces && !sandbox.namespaces()) continue;
        if (c.how == "memory" && sanitized) continue; // the sanitizer's shadow needs more
        hall::SandboxLimits limits;
        limits.wall_seconds = 60;
        if (sanitized) limits.memory_bytes = 0;
        if (c.tighten) c.tighten(limits);
        Scratch folder;
        hall::SandboxRun run = misbehave(sandbox, c.how, limits, folder);
        EXPECT_EQ(run.end, c.end) << hall::end_name(run.end) << " signal " << run.signal
                                  << " status " << run.status << " " << run.error;
        if (c.end == End::exited) {
            EXPECT_EQ(run.status, c.status) << std::strerror(run.status);
        }
        if (c.end == End::wall_limit) {
            EXPECT_LT(run.wall_seconds, 10);
        }
    }
    EXPECT_FALSE(std::filesystem::exists(planted)) << "written outside its folder";
    if (!sandbox.namespaces()) GTEST_SKIP() << "no namespaces here: " << sandbox.refusal();
}

// With the calls a network needs let through, there is still no network: the sandbox has
// its own, with nothing in it.
TEST(Sandbox, HasNoNetworkEvenWhereItsCallsAreAllowed) {
    auto calls = hall::runner_system_calls();
    calls.insert(calls.end(), {"socket", "connect"});
    hall::Sandbox sandbox(calls);
    if (!sandbox.namespaces()) GTEST_SKIP() << "no namespaces here: " << sandbox.refusal();
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&a), sizeof a), 0);
    ASSERT_EQ(::listen(listener, 4), 0);
    socklen_t size = sizeof a;
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&a), &size);
    Scratch folder;
    hall::SandboxLimits limits;
    if (sanitized) limits.memory_bytes = 0;
    auto run = misbehave(sandbox, "connect " + std::to_string(ntohs(a.sin_port)), limits, folder);
    ::close(listener);
    EXPECT_EQ(run.end, End::exited) << hall::end_name(run.end);
    EXPECT_EQ(run.status, ENETUNREACH) << std::strerror(run.status);
}

// The process limit on its own: with fork and clone let through the filter, RLIMIT_NPROC
// refuses the second process. The kernel holds no process of root to RLIMIT_NPROC, so run
// as root the sandbox is set up and run by a child that is the unprivileged user nobody.
TEST(Sandbox, TheProcessLimitAloneStopsAFork) {
    auto calls = hall::runner_system_calls();
    calls.insert(calls.end(), {"fork", "vfork", "clone", "clone3"});
    Scratch folder;
    hall::SandboxLimits limits;
    if (sanitized) limits.memory_bytes = 0;
    if (::geteuid() != 0) {
        hall::Sandbox sandbox(calls);
        auto run = misbehave(sandbox, "fork", limits, folder);
        EXPECT_EQ(run.end, End::exited) << hall::end_name(run.end) << " " << run.error;
        EXPECT_EQ(run.status, EAGAIN) << std::strerror(run.status);
        return;
    }
    const uid_t nobody = 65534;
    std::printf("run as root, which RLIMIT_NPROC does not bind: the fork is tried as uid %u\n",
                unsigned(nobody));
    ASSERT_EQ(::chown(folder.path().c_str(), nobody, nobody), 0) << std::strerror(errno);
    int result[2];
    ASSERT_EQ(::pipe(result), 0);
    std::fflush(nullptr);
    pid_t pid = ::fork();
    if (pid == 0) {
        ::close(result[0]);
        int out[3] = {-1, 0, 0};
        if (::setgroups(0, nullptr) == 0 && ::setresgid(nobody, nobody, nobody) == 0 &&
            ::setresuid(nobody, nobody, nobody) == 0) {
            // A changed user leaves the process undumpable, its /proc/self root's: no maps.
            ::prctl(PR_SET_DUMPABLE, 1);
            hall::Sandbox sandbox(calls);
            auto run = misbehave(sandbox, "fork", limits, folder);
            out[0] = int(run.end);
            out[1] = run.status;
            out[2] = sandbox.namespaces();
        }
        ::_exit(::write(result[1], out, sizeof out) == sizeof out ? 0 : 1);
    }
    ::close(result[1]);
    int out[3] = {-1, 0, 0};
    ssize_t n = ::read(result[0], out, sizeof out);
    ::close(result[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_EQ(n, ssize_t(sizeof out));
    ASSERT_NE(out[0], -1) << "the child could not become uid " << nobody;
    std::printf("as uid %u, %s namespaces of its own\n", unsigned(nobody),
                out[2] ? "with" : "without");
    EXPECT_EQ(End(out[0]), End::exited) << hall::end_name(End(out[0]));
    EXPECT_EQ(out[1], EAGAIN) << std::strerror(out[1]);
}

TEST(Sandbox, WithoutNamespacesTheOtherLimitsStillHold) {
    hall::Sandbox sandbox(hall::runner_system_calls(), false);
    EXPECT_FALSE(sandbox.namespaces());
    Scratch folder;
    hall::SandboxLimits limits;
    if (sanitized) limits.memory_bytes = 0;
    EXPECT_EQ(misbehave(sandbox, "socket", limits, folder).end, End::system_call);
    limits.cpu_seconds = 1;
    EXPECT_EQ(misbehave(sandbox, "spin", limits, folder).end, End::cpu_limit);
}

} // namespace
