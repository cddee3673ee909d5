// The watcher's fresh start on POSIX: a fork, with the shared block mapped before it. An
// end asked of this process (SIGTERM, SIGINT, SIGHUP) is passed on to the play, which
// ends as its window's close does, and then ends this process; a play whose first
// process is gone (killed outright) is ended too.
#include "machine/core/host_process.h"

#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <iterator>

namespace machine::core::host_process {
namespace {

constexpr int ends[] = {SIGTERM, SIGINT, SIGHUP};

// The play running now, and the end asked of this process.
volatile sig_atomic_t playing = 0;
volatile sig_atomic_t asked_to_end = 0;

extern "C" void pass_on(int signal) {
    asked_to_end = signal;
    if (playing > 0) ::kill(pid_t(playing), signal);
}

} // namespace

int play_in_fresh_processes(size_t shared_size, int (*play)(void* shared),
                            bool (*again)(const void* shared), std::string& why) {
    void* shared =
        ::mmap(nullptr, shared_size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) {
        why = "no memory to share";
        return -1;
    }
    struct sigaction action {}, before[std::size(ends)];
    action.sa_handler = pass_on;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < std::size(ends); ++i)
        sigaction(ends[i], &action, &before[i]);
    // The ends are this process's own again once its plays are over, and the block goes.
    struct Restore {
        struct sigaction* before;
        void* shared;
        size_t size;
        ~Restore() {
            for (size_t i = 0; i < std::size(ends); ++i)
                sigaction(ends[i], &before[i], nullptr);
            ::munmap(shared, size);
        }
    } restore{before, shared, shared_size};
    pid_t first = ::getpid();
    for (;;) {
        std::fflush(nullptr);
        pid_t child = ::fork();
        if (child < 0) {
            why = std::strerror(errno);
            return -1;
        }
        if (child == 0) {
            // The play's own ends are its window's (SDL makes them a close of it), and
            // it ends with the first process, however that ends.
            for (int signal : ends)
                std::signal(signal, SIG_DFL);
            ::prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (::getppid() != first) ::_exit(1);
            // The play ends here whatever happens in it: nothing of the first process's
            // own work (what called this, its handlers at exit) goes on in this one.
            int played = 1;
            try {
                played = play(shared);
            } catch (...) {
                std::fputs("snarlwyrm: the play ended by an exception\n", stderr);
            }
            std::fflush(nullptr);
            ::_exit(played);
        }
        playing = child;
        if (asked_to_end) ::kill(child, asked_to_end); // asked before the play was known
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        playing = 0;
        if (WIFEXITED(status) && again(shared) && !asked_to_end) continue;
        if (WIFEXITED(status)) return WEXITSTATUS(status);
        if (asked_to_end && WIFSIGNALED(status) && WTERMSIG(status) == asked_to_end)
            return 128 + asked_to_end;
        why = "ended by signal " + std::to_string(WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        return -1;
    }
}

} // namespace machine::core::host_process
