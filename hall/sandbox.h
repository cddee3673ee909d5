// The runner's sandbox: a child process that sees the file system read-only but for its
// own scratch folder, has no network (its own user, mount and network namespaces, where
// the system allows them), runs under limits on CPU time, memory, file size, open files
// and processes, with no_new_privs and a filter that allows only the system calls the
// runner makes on real sessions, and is killed when it outlasts its wall-clock limit.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace hall {

struct SandboxLimits {
    double cpu_seconds = 10;
    double wall_seconds = 30;
    uint64_t memory_bytes = 512ull << 20; // address space; 0: none (the sanitizers' builds)
    uint64_t file_bytes = 4ull << 20;     // any one file written
    uint64_t open_files = 32;
    uint64_t processes = 1; // no other process of the user may be started
};

struct SandboxRun {
    enum class End {
        exited,           // with `status`
        signalled,        // by `signal`, none of those below
        cpu_limit,        // SIGXCPU, or killed at the hard CPU limit
        wall_limit,       // killed at the wall-clock limit
        file_size_limit,  // SIGXFSZ
        system_call,      // SIGSYS: a call outside the allowlist
        not_started,      // the sandbox could not be set up (`error`)
    } end = End::not_started;
    int status = 0;
    int signal = 0;
    double cpu_seconds = 0;
    double wall_seconds = 0;
    std::string error;
};

const char* end_name(SandboxRun::End e);

class Sandbox {
  public:
    // `system_calls`: the names allowed. `namespaces`: try them (false: run without, as
    // where the system refuses them). Says on standard error what it can hold.
    Sandbox(std::vector<std::string> system_calls, bool namespaces = true);
    // Runs `argv` (argv[0] a path) in `folder` with an empty environment but for `env`;
    // its standard error into `folder`/stderr.txt.
    SandboxRun run(const std::vector<std::string>& argv, const std::string& folder,
                   const SandboxLimits& limits, const std::vector<std::string>& env = {}) const;
    bool namespaces() const { return namespaces_; }
    const std::string& refusal() const { return refusal_; }

  private:
    std::vector<std::string> calls_;
    bool namespaces_ = false;
    std::string refusal_; // why the namespaces cannot be had, if so
};

// The system calls the runner makes on real sessions (hall/sandbox_calls.txt), with the
// sanitizers' own in a sanitized build.
std::vector<std::string> runner_system_calls();

} // namespace hall
