// A test build of the runner that misbehaves as its recording's first line says, to show
// each of the sandbox's limits stopping it. It takes the runner's arguments
// (--replay FILE --summary OUT) and makes only the calls it needs.
#include <fcntl.h>
#include <sys/socket.h>
#include <netinet/in.h>
#include <arpa/inet.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <linux/futex.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

// Ends with the errno of what failed: the test reads it as the status.
[[noreturn]] void failed() { ::_exit(errno ? errno : 255); }

}

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    int fd = ::open(argv[2], O_RDONLY);
    char line[512] = {};
    if (fd < 0 || ::read(fd, line, sizeof line - 1) < 0) return 2;
    ::close(fd);
    char* end = std::strchr(line, '\n');
    if (end) *end = 0;
    char* arg = std::strchr(line, ' ');
    if (arg) *arg++ = 0;
    if (!std::strcmp(line, "spin")) {
        volatile unsigned long n = 0;
        for (;;)
            n = n + 1;
    }
    if (!std::strcmp(line, "sleep")) { // waits on nothing, for ever, using no CPU
        static int word = 0;
        for (;;)
            ::syscall(SYS_futex, &word, FUTEX_WAIT, 0, nullptr, nullptr, 0);
    }
    if (!std::strcmp(line, "socket")) {
        if (::socket(AF_INET, SOCK_STREAM, 0) < 0) failed();
        return 0;
    }
    if (!std::strcmp(line, "connect")) { // to a port on this machine's loopback
        int s = ::socket(AF_INET, SOCK_STREAM, 0);
        if (s < 0) failed();
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(std::atoi(arg)));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) failed();
        return 0;
    }
    if (!std::strcmp(line, "write-outside")) {
        int out = ::open(arg, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0) failed();
        return 0;
    }
    if (!std::strcmp(line, "memory")) { // 1 GiB, touched
        void* p = ::mmap(nullptr, 1ul << 30, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                         -1, 0);
        if (p == MAP_FAILED) failed();
        std::memset(p, 1, 1ul << 30);
        return 0;
    }
    if (!std::strcmp(line, "big-file")) { // 8 MiB
        int out = ::open("big", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        static char block[1 << 16];
        for (int i = 0; i < 128; ++i)
            if (::write(out, block, sizeof block) < 0) failed();
        return 0;
    }
    if (!std::strcmp(line, "open-files")) {
        for (int i = 0; i < 200; ++i)
            if (::open(argv[2], O_RDONLY) < 0) failed();
        return 0;
    }
    if (!std::strcmp(line, "fork")) {
        if (::fork() < 0) failed();
        return 0;
    }
    if (!std::strcmp(line, "exec")) {
        char* sh[] = {const_cast<char*>("/bin/sh"), const_cast<char*>("-c"),
                      const_cast<char*>("true"), nullptr};
        ::execv(sh[0], sh);
        failed();
    }
    return 100; // a line it does not know
}
