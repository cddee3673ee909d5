// A recorded session played back: what the runner's replay (headless/replay.cpp), the
// window's watcher (sdl/watch.cpp) and the page's (web/watch.cpp) share. Recorded reads
// and checks a recording, sets the machine up as the session found it, runs the game
// with its arguments, holds the moment past which the game may not go, lets the recorded
// input in at its times and judges how the play ended. Playback holds a watcher's speed,
// pause and skip. The players keep only their pacing, their own controls and their way
// of starting again.
#pragma once
#include <cstdint>
#include <string>

#include "machine/core/host_files.h"
#include "machine/core/recording.h"
#include "machine/program.h"
#include "machine/timer.h"

namespace machine::core::session {

// A player's exit status besides the game's own.
constexpr int refused_status = 2; // the recording cannot be read, checked or set up here
constexpr int parted_status = 3;  // it is cut short, or the game parts from it

// Why a recording cannot be played.
enum class Refusal {
    unreadable,    // its file cannot be read, or is larger than any recording
    malformed,     // a line is not the format's, or past its bounds
    cut_in_header, // it stops before its events: there is nothing to play
    other_version, // another version of the game made it (a watcher plays only its own)
    file_not_kept, // one of the game's files could not be read when it was made
};
struct Problem {
    Refusal refusal = Refusal::unreadable;
    // What is wrong: what the recording does ("is cut short in its header ..."), or for
    // a malformed one the line ("recording line 12: ...").
    std::string text;
    // The message about the recording called `subject` (its name, "this recording").
    std::string about(const std::string& subject) const;
    // 3 for a recording cut in its header or made by another version, 2 for the rest.
    int status() const;
};

// How a play of a recording ended.
enum class Ending {
    as_recorded, // the game followed the recording to its end
    cut_short,   // the recording stops before its end line; what it holds was played
    out_of_step, // the game parted from the recording
    refused,     // it could not be played at all
    stopped,     // the player stopped it (a limit of its own, a failed check)
};
const char* ending_name(Ending ending);

struct Verdict {
    Ending ending = Ending::as_recorded;
    int status = 0;
    std::string reason; // "" as recorded
};

// ---- a session recorded as it goes (the window's recorder and the page's)

// A game's file as the game would find it in the current directory: what the game reads
// of it. A table longer than its 380 bytes is kept as those; a longer picture, which the
// game refuses by its length alone, cannot be kept (`unreadable`).
recording::StoredFile game_file_here(const recording::GameFile& game);
// The header of a session that begins now: this version, the game's arguments (after its
// name), the calendar clock and the player's zone, the probes' answers, and the game's
// files as the game will find them.
recording::Header this_session(int argc, char** argv);

// ---- a session played back

// The time and retrace of a moment, as messages give it: "12.345 s (retrace 865)".
std::string place_text(uint64_t cycles);

class Recorded {
  public:
    // Reads and checks a recording (its file, or its text): false with the problem.
    bool load_file(const std::string& path, Problem& why);
    bool load(std::string text, Problem& why);
    // The watchers play only a recording this version made: false with the problem.
    bool check_version(Problem& why) const;

    const recording::Header& header() const { return parsed_.header; }
    // The machine as the session found it: the calendar with the player's zone, the
    // probes' answers, the dates the game was given. The files are the player's to put.
    void start_machine() const;
    // Its files in memory in the place of the current directory (core/memory_files.h).
    void use_files_in_memory() const;
    // Runs the game with the recorded arguments: its exit status.
    int run(ProgramEntry entry) const;

    // The moment past which the game may not go: the recorded end or, for a recording
    // cut short, its last event. The verdict of a game that would go past it.
    uint64_t limit() const;
    Verdict past_limit() const;
    // The time the recording covers (its end, or its last event).
    uint64_t length() const { return limit(); }

    // The recorded input: when the next comes, and all that has come by `now` into the
    // machine.
    uint64_t next_input_cycles() const {
        const InputEvent* next = events_.peek();
        return next ? next->cycles : never;
    }
    void deliver_until(uint64_t now) {
        if (now >= next_input_cycles()) deliver_due(now);
    }
    uint64_t events_left() const { return parsed_.events.size() - events_.taken(); }

    // The game has ended by itself at `now` with `status`: whether it followed the
    // recording to its end.
    Verdict judge(int status, uint64_t now) const;

  private:
    bool read_whole(const std::string& path, std::string& text, host_files::Failure& failure,
                    Problem& why);
    void deliver_due(uint64_t now);

    recording::Parsed parsed_;
    recording::EventStream events_;
};

// A watcher's hold on the play: the speed, a pause, a skip at full speed to a later
// moment, and the pace of machine time against the real clock (both in timer cycles).
class Playback {
  public:
    static constexpr int speeds[] = {1, 2, 4, 8};
    static constexpr int speed_count = int(sizeof speeds / sizeof speeds[0]);
    // Left and Right go this far back and ahead.
    static constexpr uint64_t skip_cycles = uint64_t(10) * pit_input_hz;

    // From the start, at full speed to `at`, at speed `speed_index`, paused there or not.
    void start(uint64_t at, int speed_index, bool paused);

    int speed_index() const { return speed_; }
    int speed() const { return speeds[speed_]; }
    bool paused() const { return paused_; }
    bool skipping(uint64_t now) const { return now < skip_to_; }
    uint64_t skip_target() const { return skip_to_; }
    // The sound plays at 1x only, while the play runs on.
    bool sound_on(uint64_t now) const { return speed_ == 0 && !paused_ && !skipping(now); }

    // Pause or go on; during a skip, whether to pause where it lands.
    void toggle_pause(uint64_t now);
    // A speed up or down; false where there is none.
    bool change_speed(int step);
    // Ten seconds on from where the play is (or is skipping to), at full speed.
    void skip_ahead(uint64_t now);
    // To a later moment at full speed; false when `target` is not later.
    bool skip_to(uint64_t now, uint64_t target);
    // Machine time has come to `now`: true when that ends a skip (paused there if asked).
    bool arrived(uint64_t now);

    // Real time `real` stands for machine time `machine` from here on, at the speed.
    void anchor(uint64_t machine, uint64_t real);
    uint64_t real_at(uint64_t machine) const;

  private:
    int speed_ = 0;
    bool paused_ = false;
    uint64_t skip_to_ = 0;
    bool pause_after_skip_ = false;
    uint64_t anchor_machine_ = 0, anchor_real_ = 0;
};

// What a watcher's host takes from the recording, on the back end's own host `Base`:
// machine time is the play's (`now`, which the watcher moves in its wait_until), and the
// input is the recording's, let in at its times. The viewer's mouse is not the game's: the
// mouse driver's mode goes nowhere.
template <class Base>
class RecordedInput : public Base {
  public:
    RecordedInput(Recorded& recorded, const uint64_t& now) : recorded_(recorded), now_(now) {}
    uint64_t clock_cycles() override { return now_; }
    uint64_t next_input_cycles() override { return recorded_.next_input_cycles(); }
    void poll_input() override { recorded_.deliver_until(now_); }
    void mouse_mode_changed(bool) override {}

  private:
    Recorded& recorded_;
    const uint64_t& now_;
};

} // namespace machine::core::session
