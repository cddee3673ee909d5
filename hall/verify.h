// Verification of one recording: the headless runner replays it in its sandbox, in a
// folder of its own, and its summary says how the replay ended and what entries the
// session added to the table it began with. The server reads only that summary.
#pragma once
#include <string>
#include <vector>

#include "hall/sandbox.h"
#include "hall/store.h"

namespace hall {

// A build with the sanitizers: its runner is slower, reserves far more address space than
// any limit on memory allows, and must not look for leaks (that needs threads and ptrace).
#ifdef HALL_SANITIZED
constexpr bool sanitized_build = true;
#else
constexpr bool sanitized_build = false;
#endif

struct VerifierOptions {
    VerifierOptions() {
        if (sanitized_build) {
            limits.memory_bytes = 0;
            cpu_per_second_played = 1.0 / 20;
            env = {"ASAN_OPTIONS=detect_leaks=0"};
        }
    }
    std::string runner;       // snarlwyrm-headless
    std::string scratch;      // where each replay's folder is made ("" : $TMPDIR or /tmp)
    bool namespaces = true;
    // The CPU time a replay may take: its recorded length times this, plus the margin. The
    // runner replays about 4,300 times faster than play.
    double cpu_per_second_played = 1.0 / 400;
    double cpu_margin_seconds = 2;
    double wall_factor = 3; // the wall-clock limit, in CPU limits (the machine may be busy)
    double wall_margin_seconds = 5;
    SandboxLimits limits;          // memory, files and processes
    std::vector<std::string> env;  // the runner's environment
};

// What the runner's summary says.
struct Summary {
    int status = 0;            // the runner's exit status
    std::string ended;         // "as recorded", else how it parted
    std::string reason;        // the runner's words where it parted or refused
    std::string game_version;  // the version that made the recording ("" unread)
    bool own_picture = false;  // its SNARL14.PIC is the game's own
    std::vector<Entry> entries; // what the session added to its table
};
// Parses the runner's summary; false with `error` when it is not one.
bool parse_summary(const std::string& text, Summary& s, std::string& error);

// The longest the recording can have lasted, in seconds of play, from its event times
// alone (an upper bound: it is read only to size the limits).
double recorded_seconds_at_most(const std::string& recording);

class Verifier {
  public:
    explicit Verifier(VerifierOptions options);
    Verdict verify(const std::string& recording) const;
    const std::string& runner_version() const { return version_; }
    const Sandbox& sandbox() const { return sandbox_; }
    // The limits a recording of this length is replayed under.
    SandboxLimits limits_for(double seconds_played) const;

  private:
    VerifierOptions options_;
    Sandbox sandbox_;
    std::string version_;
};

} // namespace hall
