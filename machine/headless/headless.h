// The headless back end's own state: the virtual clock, the scripted input and the
// captures. Shared by its host, runner and test hooks.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "machine/core/input_event.h"
#include "machine/core/session.h"

namespace machine::headless {

enum class Command { move, motion, press, release, key, extended_key, shot, text, quit };

struct Event {
    uint64_t cycles = 0;
    Command command = Command::move;
    int a = 0;
    int b = 0;
    std::string file;
};

struct State {
    uint64_t now = 0;
    uint64_t limit = UINT64_MAX; // --max-seconds, in cycles
    // What stopping at the limit says (after "snarlwyrm-headless: ") and the status it
    // gives; empty for the --max-seconds message (which it then holds).
    std::string limit_message;
    int limit_status = 124;
    bool limit_hit = false;
    // A check that has failed stops the program at its next wait with this status, and
    // says why.
    int stop_status = 0;
    std::string stop_reason;
    std::vector<Event> events;
    size_t next_event = 0;
    // A replayed recording, whose events are the input.
    core::session::Recorded* replay = nullptr;
    FILE* speaker_log = nullptr;
    bool keep_speaker_log = false; // tests read it from memory
    std::string speaker_lines;
    // --speaker-audio: every change, for the window's voice at the end of the run.
    bool keep_speaker_changes = false;
    std::vector<std::pair<uint64_t, uint32_t>> speaker_changes; // cycles, divisor
    bool mode_was_set = false;
    // The mouse driver's own placements of its pointer (reset, function 4), the last one.
    int pointer_placements = 0;
    int placed_x = 0, placed_y = 0;
    void (*retrace_observer)() = nullptr;
};

State& state();
// The frame hashes: written (--frame-hashes), checked (--check-hashes), and captures of
// chosen retraces (--shot-at, --text-at), all at every retrace the machine passes.
bool write_frame_hashes_to(const std::string& path);
bool check_frame_hashes_from(const std::string& path, std::string& error);
void shot_at_retrace(uint64_t retrace, const std::string& path, bool text = false);
void frame_hashes_at_retrace();
// Whether a hash or a capture of a retrace's picture was asked for.
bool retraces_watched();
// At the end of the run: the last run of hashes is written; a check still short of
// its last retrace reports where the replay ended. False when the check failed.
bool finish_frame_hashes();
// Carries out one scripted event now.
void apply(const Event& event);
bool write_text(const std::string& path);

} // namespace machine::headless
