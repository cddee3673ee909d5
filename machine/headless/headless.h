// The headless back end's own state: the virtual clock, the scripted input and the
// captures. Shared by its host, runner and test hooks.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace machine::headless {

enum class Command { move, press, release, key, extended_key, shot, text, quit };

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
    std::vector<Event> events;
    size_t next_event = 0;
    FILE* speaker_log = nullptr;
    bool keep_speaker_log = false; // tests read it from memory
    std::string speaker_lines;
    bool mode_was_set = false;
    // The mouse driver's own placements of its pointer (reset, function 4), the last one.
    int pointer_placements = 0;
    int placed_x = 0, placed_y = 0;
    void (*retrace_observer)() = nullptr;
};

State& state();
// Carries out one scripted event now.
void apply(const Event& event);
bool write_text(const std::string& path);

} // namespace machine::headless
