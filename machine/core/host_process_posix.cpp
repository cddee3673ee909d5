// The watcher's fresh start on POSIX: a fork, with the shared block mapped before it.
#include "machine/core/host_process.h"

#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace machine::core::host_process {

int play_in_fresh_processes(size_t shared_size, int (*play)(void* shared),
                            bool (*again)(const void* shared), std::string& why) {
    void* shared =
        ::mmap(nullptr, shared_size, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (shared == MAP_FAILED) {
        why = "no memory to share";
        return -1;
    }
    for (;;) {
        std::fflush(nullptr);
        pid_t child = ::fork();
        if (child < 0) {
            why = std::strerror(errno);
            return -1;
        }
        if (child == 0) {
            int played = play(shared);
            std::fflush(nullptr);
            ::_exit(played);
        }
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        if (WIFEXITED(status) && again(shared)) continue;
        if (WIFEXITED(status)) return WEXITSTATUS(status);
        why = "ended by signal " + std::to_string(WIFSIGNALED(status) ? WTERMSIG(status) : 0);
        return -1;
    }
}

} // namespace machine::core::host_process
