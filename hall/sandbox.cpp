// The runner's sandbox (see sandbox.h). What the child does between fork and exec is kept
// to system calls alone, as a child of a process with threads must: everything it needs
// (the filter, the arguments, the maps) is made before the fork.
#include "hall/sandbox.h"

#include <fcntl.h>
#include <linux/filter.h>
#include <linux/mount.h>
#include <linux/seccomp.h>
#include <poll.h>
#include <seccomp.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace hall {
namespace {

#ifndef SYS_mount_setattr
#define SYS_mount_setattr 442
#endif
#ifndef SYS_pidfd_open
#define SYS_pidfd_open 434
#endif
#ifndef SYS_close_range
#define SYS_close_range 436
#endif

// The steps of the child's set-up, as it reports the one that failed.
enum Step : int {
    step_fds = 1,
    step_unshare,
    step_maps,
    step_mounts,
    step_folder,
    step_limits,
    step_no_new_privs,
    step_filter,
    step_exec,
};

const char* step_name(int s) {
    switch (s) {
    case step_fds: return "its standard files";
    case step_unshare: return "its own user, mount and network namespaces";
    case step_maps: return "its user and group maps";
    case step_mounts: return "the read-only file system";
    case step_folder: return "its scratch folder";
    case step_limits: return "its resource limits";
    case step_no_new_privs: return "no_new_privs";
    case step_filter: return "the system-call filter";
    case step_exec: return "starting the runner";
    }
    return "its set-up";
}

// Everything the child uses, made before the fork.
struct Prepared {
    const char* path = nullptr;
    std::vector<char*> argv, envp;
    const char* folder = nullptr;
    bool namespaces = false;
    std::string uid_map, gid_map;
    std::vector<sock_filter> filter;
    struct rlimit cpu, memory, file, files, processes, core;
    bool limit_memory = true;
    int dev_null = -1, err_file = -1, report = -1;
    pid_t parent = 0;
};

bool write_file(const char* path, const char* text) {
    int fd = int(::syscall(SYS_openat, AT_FDCWD, path, O_WRONLY | O_CLOEXEC));
    if (fd < 0) return false;
    size_t size = std::strlen(text);
    bool ok = ::write(fd, text, size) == ssize_t(size);
    ::close(fd);
    return ok;
}

// The child's report of the step that failed goes to this descriptor.
constexpr int report_fd = 3;

[[noreturn]] void fail(int step) {
    int report[2] = {step, errno};
    if (::write(report_fd, report, sizeof report) < 0) {
        // Nothing more can be said: the parent sees the child end with 127.
    }
    ::_exit(127);
}

[[noreturn]] void child(const Prepared& p) {
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (::getppid() != p.parent) ::_exit(127); // the worker is gone already
    if (::dup2(p.dev_null, 0) < 0 || ::dup2(p.dev_null, 1) < 0 || ::dup2(p.err_file, 2) < 0 ||
        ::dup2(p.report, report_fd) < 0)
        ::_exit(127);
    const Prepared& q = p;
    ::fcntl(report_fd, F_SETFD, FD_CLOEXEC);
    if (::syscall(SYS_close_range, 4u, ~0u, 0u) != 0)
        for (int fd = 4; fd < 1024; ++fd)
            ::close(fd);
    if (q.namespaces) {
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS | CLONE_NEWNET | CLONE_NEWIPC | CLONE_NEWUTS) != 0)
            fail(step_unshare);
        if (!write_file("/proc/self/setgroups", "deny") ||
            !write_file("/proc/self/uid_map", q.uid_map.c_str()) ||
            !write_file("/proc/self/gid_map", q.gid_map.c_str()))
            fail(step_maps);
        struct mount_attr read_only {};
        read_only.attr_set = MOUNT_ATTR_RDONLY | MOUNT_ATTR_NOSUID;
        struct mount_attr writable {};
        writable.attr_clr = MOUNT_ATTR_RDONLY;
        if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            ::mount(q.folder, q.folder, nullptr, MS_BIND, nullptr) != 0 ||
            ::syscall(SYS_mount_setattr, AT_FDCWD, "/", AT_RECURSIVE, &read_only,
                      sizeof read_only) != 0 ||
            ::syscall(SYS_mount_setattr, AT_FDCWD, q.folder, 0, &writable, sizeof writable) != 0)
            fail(step_mounts);
    }
    if (::chdir(q.folder) != 0) fail(step_folder);
    if (::setrlimit(RLIMIT_CPU, &q.cpu) != 0 || ::setrlimit(RLIMIT_FSIZE, &q.file) != 0 ||
        ::setrlimit(RLIMIT_NOFILE, &q.files) != 0 || ::setrlimit(RLIMIT_NPROC, &q.processes) != 0 ||
        ::setrlimit(RLIMIT_CORE, &q.core) != 0 ||
        (q.limit_memory && ::setrlimit(RLIMIT_AS, &q.memory) != 0))
        fail(step_limits);
    if (::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) fail(step_no_new_privs);
    struct sock_fprog program {
        static_cast<unsigned short>(q.filter.size()), const_cast<sock_filter*>(q.filter.data())
    };
    if (::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program, 0, 0) != 0) fail(step_filter);
    ::execve(q.path, q.argv.data(), q.envp.data());
    fail(step_exec);
}

// The allowlist as a BPF program; execve only of `path`, the one pointer the child holds.
std::vector<sock_filter> make_filter(const std::vector<std::string>& calls, const char* path) {
    scmp_filter_ctx ctx = seccomp_init(SCMP_ACT_KILL_PROCESS);
    if (!ctx) throw std::runtime_error("libseccomp: cannot make a filter");
    struct Release {
        scmp_filter_ctx c;
        ~Release() { seccomp_release(c); }
    } release{ctx};
    for (const std::string& name : calls) {
        int nr = seccomp_syscall_resolve_name(name.c_str());
        if (nr == __NR_SCMP_ERROR) continue; // not a call of this architecture
        if (name == "execve") continue;
        if (seccomp_rule_add(ctx, SCMP_ACT_ALLOW, nr, 0) != 0)
            throw std::runtime_error("libseccomp: cannot allow " + name);
    }
    if (seccomp_rule_add(ctx, SCMP_ACT_ALLOW, SCMP_SYS(execve), 1,
                         SCMP_A0(SCMP_CMP_EQ, scmp_datum_t(path))) != 0)
        throw std::runtime_error("libseccomp: cannot allow the runner's execve");
    int fd = int(::syscall(SYS_memfd_create, "filter", MFD_CLOEXEC));
    if (fd < 0) throw std::runtime_error("memfd_create: " + std::string(std::strerror(errno)));
    std::vector<sock_filter> program;
    if (seccomp_export_bpf(ctx, fd) == 0) {
        off_t size = ::lseek(fd, 0, SEEK_END);
        program.resize(size_t(size) / sizeof(sock_filter));
        if (::pread(fd, program.data(), size_t(size), 0) != size) program.clear();
    }
    ::close(fd);
    if (program.empty()) throw std::runtime_error("libseccomp: cannot export the filter");
    return program;
}

struct rlimit both(uint64_t soft, uint64_t hard) { return {rlim_t(soft), rlim_t(hard)}; }

// Whether this system gives a child the namespaces: a child is set up as for the runner
// and ends before its exec.
std::string probe_namespaces() {
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0) return std::strerror(errno);
    char folder[] = "/tmp/snarlwyrm-hall-probe-XXXXXX";
    if (!::mkdtemp(folder)) return std::strerror(errno);
    std::string map = std::to_string(::getuid()) + " " + std::to_string(::getuid()) + " 1";
    pid_t pid = ::fork();
    if (pid == 0) {
        int code = 0;
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS | CLONE_NEWNET | CLONE_NEWIPC | CLONE_NEWUTS) != 0)
            code = step_unshare;
        else if (!write_file("/proc/self/setgroups", "deny") ||
                 !write_file("/proc/self/uid_map", map.c_str()))
            code = step_maps;
        else {
            struct mount_attr ro {};
            ro.attr_set = MOUNT_ATTR_RDONLY;
            if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
                ::mount(folder, folder, nullptr, MS_BIND, nullptr) != 0 ||
                ::syscall(SYS_mount_setattr, AT_FDCWD, "/", AT_RECURSIVE, &ro, sizeof ro) != 0)
                code = step_mounts;
        }
        int out[2] = {code, errno};
        if (code && ::write(report[1], out, sizeof out) < 0) ::_exit(2);
        ::_exit(code ? 1 : 0);
    }
    ::close(report[1]);
    int out[2] = {0, 0};
    ssize_t n = pid > 0 ? ::read(report[0], out, sizeof out) : -1;
    ::close(report[0]);
    int status = 0;
    if (pid > 0) ::waitpid(pid, &status, 0);
    ::rmdir(folder);
    if (pid < 0) return std::string("fork: ") + std::strerror(errno);
    if (n == sizeof out)
        return std::string(step_name(out[0])) + ": " + std::strerror(out[1]);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? "" : "the probe did not end well";
}

} // namespace

const char* end_name(SandboxRun::End e) {
    switch (e) {
    case SandboxRun::End::exited: return "exited";
    case SandboxRun::End::signalled: return "signalled";
    case SandboxRun::End::cpu_limit: return "cpu limit";
    case SandboxRun::End::wall_limit: return "wall-clock limit";
    case SandboxRun::End::file_size_limit: return "file size limit";
    case SandboxRun::End::system_call: return "system call outside the allowlist";
    case SandboxRun::End::not_started: return "not started";
    }
    return "?";
}

Sandbox::Sandbox(std::vector<std::string> system_calls, bool namespaces)
    : calls_(std::move(system_calls)) {
    if (!namespaces) {
        refusal_ = "not asked for";
    } else {
        refusal_ = probe_namespaces();
        namespaces_ = refusal_.empty();
    }
    if (!namespaces_)
        std::fprintf(stderr,
                     "snarlwyrm-hall: the runner's sandbox has no namespaces of its own here "
                     "(%s): it runs with the network and the file system as this user has "
                     "them, held by its limits, no_new_privs and its system-call filter\n",
                     refusal_.c_str());
}

SandboxRun Sandbox::run(const std::vector<std::string>& argv, const std::string& folder,
                        const SandboxLimits& limits, const std::vector<std::string>& env) const {
    SandboxRun out;
    Prepared p;
    std::vector<std::string> args = argv, environment = env;
    p.path = args.at(0).c_str();
    for (std::string& a : args)
        p.argv.push_back(a.data());
    p.argv.push_back(nullptr);
    for (std::string& e : environment)
        p.envp.push_back(e.data());
    p.envp.push_back(nullptr);
    p.folder = folder.c_str();
    p.namespaces = namespaces_;
    p.uid_map = std::to_string(::getuid()) + " " + std::to_string(::getuid()) + " 1";
    p.gid_map = std::to_string(::getgid()) + " " + std::to_string(::getgid()) + " 1";
    try {
        p.filter = make_filter(calls_, p.path);
    } catch (const std::exception& e) {
        out.error = e.what();
        return out;
    }
    uint64_t cpu = uint64_t(std::ceil(std::max(1.0, limits.cpu_seconds)));
    p.cpu = both(cpu, cpu + 1);
    p.memory = both(limits.memory_bytes, limits.memory_bytes);
    p.limit_memory = limits.memory_bytes != 0;
    p.file = both(limits.file_bytes, limits.file_bytes);
    p.files = both(limits.open_files, limits.open_files);
    p.processes = both(limits.processes, limits.processes);
    p.core = both(0, 0);
    p.parent = ::getpid();

    std::string err_path = folder + "/stderr.txt";
    p.err_file = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    p.dev_null = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    int report[2] = {-1, -1};
    if (p.err_file < 0 || p.dev_null < 0 || ::pipe2(report, O_CLOEXEC) != 0) {
        out.error = std::string("cannot set the sandbox up: ") + std::strerror(errno);
        for (int fd : {p.err_file, p.dev_null})
            if (fd >= 0) ::close(fd);
        return out;
    }
    p.report = report[1];
    auto start = std::chrono::steady_clock::now();
    pid_t pid = ::fork();
    if (pid == 0) child(p);
    ::close(report[1]);
    ::close(p.err_file);
    ::close(p.dev_null);
    if (pid < 0) {
        ::close(report[0]);
        out.error = std::string("fork: ") + std::strerror(errno);
        return out;
    }
    int failed[2] = {0, 0};
    ssize_t n;
    do {
        n = ::read(report[0], failed, sizeof failed);
    } while (n < 0 && errno == EINTR);
    ::close(report[0]);

    // The wall clock: the child's end, or the limit.
    bool killed = false;
    int pidfd = int(::syscall(SYS_pidfd_open, pid, 0));
    auto deadline = start + std::chrono::duration<double>(limits.wall_seconds);
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                        deadline - std::chrono::steady_clock::now())
                        .count();
        if (left <= 0) {
            ::kill(pid, SIGKILL);
            killed = true;
            break;
        }
        if (pidfd >= 0) {
            struct pollfd wait_for{pidfd, POLLIN, 0};
            int r = ::poll(&wait_for, 1, int(std::min<long long>(left, 1000)));
            if (r > 0) break;
        } else {
            int st;
            if (::waitpid(pid, &st, WNOHANG | WNOWAIT) == pid) break;
            ::usleep(2000);
        }
    }
    if (pidfd >= 0) ::close(pidfd);
    int status = 0;
    struct rusage usage {};
    while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    out.wall_seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    out.cpu_seconds = double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                      double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    if (n == sizeof failed) {
        out.end = SandboxRun::End::not_started;
        out.error = std::string("the sandbox could not be set up (") + step_name(failed[0]) +
                    ": " + std::strerror(failed[1]) + ")";
        return out;
    }
    if (WIFEXITED(status)) {
        out.end = SandboxRun::End::exited;
        out.status = WEXITSTATUS(status);
        return out;
    }
    out.signal = WTERMSIG(status);
    if (killed)
        out.end = SandboxRun::End::wall_limit;
    else if (out.signal == SIGXCPU || (out.signal == SIGKILL && out.cpu_seconds >= double(cpu)))
        out.end = SandboxRun::End::cpu_limit;
    else if (out.signal == SIGXFSZ)
        out.end = SandboxRun::End::file_size_limit;
    else if (out.signal == SIGSYS)
        out.end = SandboxRun::End::system_call;
    else
        out.end = SandboxRun::End::signalled;
    return out;
}

} // namespace hall
