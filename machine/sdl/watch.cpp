// Watching a recording. The machine's time is the recording's: it moves at the game's
// waits as in the runner's replay, and each event is let in at its own machine time, so
// the game plays exactly as it did. The window paces that time against real time at
// the speed chosen, shows the frames at the retraces and plays the sound at 1x.
//
// Going back means playing again from the start, on a game that has not run yet: the
// game keeps its state in its own variables, as a DOS program does, and only a fresh
// process has them as they were. So the first process never runs the game: it reads
// the recording and starts a process of its own for each play from the start, which
// opens the window, runs at full speed to the moment asked for and plays on from there.
// A play that goes back hands the moment, the speed and the window's place over to the
// first process and ends; the first process starts the next.
#include "machine/sdl/watch.h"


#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "machine/core/core.h"
#include "machine/core/dos_clock.h"
#include "machine/core/frame_hash_file.h"
#include "machine/core/host_process.h"
#include "machine/core/host_system.h"
#include "machine/core/memory_files.h"
#include "machine/core/power_on.h"
#include "machine/core/recording.h"
#include "machine/core/terminal.h"
#include "machine/core/text.h"
#include "machine/dos.h"
#include "machine/sdl/backend.h"
#include "machine/sdl/title_bar.h"
#include "machine/sdl/window_host.h"
#include "machine/timer.h"
#include "machine/video.h"
#include "snarlwyrm_version.h"

namespace machine::sdl::watch {
namespace {

namespace rec = core::recording;

// The status of a recording that cannot be watched here, or that the game parts from.
constexpr int unreadable_status = 2;
constexpr int out_of_step_status = 3;

constexpr uint64_t skip_cycles = uint64_t(10) * pit_input_hz;
constexpr int speeds[] = {1, 2, 4, 8};
constexpr int speed_count = int(sizeof speeds / sizeof speeds[0]);
// A host that stalls longer than this (suspended, swapped out) resumes where it was.
constexpr uint64_t stall_cycles = pit_input_hz / 4;
// Above 1x a frame is shown at most this often; while skipping, now and then.
constexpr uint64_t fast_frame_cycles = pit_input_hz / 70;
constexpr uint64_t skipping_frame_cycles = pit_input_hz / 10;
// Between two looks at the window's events while the machine runs ahead of real time.
constexpr uint64_t event_look_cycles = pit_input_hz / 200;

// Handed from a play that goes back to the first process, in memory both share.
struct Handoff {
    bool restart = false;
    uint64_t target = 0;
    int speed = 0;
    bool paused = false;
    bool placed = false;
    int x = 0, y = 0, w = 0, h = 0;
    bool fullscreen = false;
};

struct GoBack {}; // thrown from a wait: this play ends to start again

struct Watch {
    std::string path;
    rec::Parsed recording;
    Handoff* handoff = nullptr;

    uint64_t now = 0;
    size_t next_event = 0;
    uint64_t limit = core::never; // the recording's end, or where a cut one stops
    std::string limit_message;

    int speed = 0; // index into speeds
    bool paused = false;
    uint64_t skip_to = 0; // full speed until then
    bool pause_after_skip = false;
    bool ending = false;       // Esc or the window's close
    bool viewer_ended = false; // ... which has ended the play
    bool stopped = false;      // out of step, said already
    // Real time at machine time anchor_machine, from which the pace is reckoned.
    uint64_t anchor_machine = 0, anchor_real = 0;
    uint64_t last_look = 0, last_present = 0;
    uint32_t sounding = 0; // the speaker's divisor now, 0 when silent
    // The retrace whose picture the display holds: the machine's time may have moved on
    // past the next one at a wait before the machine has looked.
    uint64_t latched_retrace = 0;
    uint64_t shown_retrace = 0; // ... and the one the window shows
    bool placed = false;   // the window put where the play before left it

    core::FrameHashWriter hashes; // SNARLWYRM_FRAME_HASHES, for a play from the start
    FILE* shown = nullptr;        // SNARLWYRM_SHOWN_FRAMES: "RETRACE HASH" per frame shown
} w;

std::string clock_text(uint64_t cycles) {
    uint64_t s = cycles / pit_input_hz;
    char text[32];
    std::snprintf(text, sizeof text, "%" PRIu64 ":%02" PRIu64, s / 60, s % 60);
    return text;
}

std::string place_text(uint64_t cycles) {
    char text[96];
    std::snprintf(text, sizeof text, "%.3f s (retrace %" PRIu64 ")", double(cycles) / pit_input_hz,
                  core::retrace_index_at(cycles));
    return text;
}

uint64_t length() {
    const rec::Parsed& r = w.recording;
    if (r.ended) return r.end_cycles;
    return r.events.empty() ? 0 : r.events.back().cycles;
}

bool skipping() {
    return w.now < w.skip_to;
}

void show_title() {
    std::string note;
    if (skipping())
        note = "skipping to " + clock_text(w.skip_to);
    else if (w.paused)
        note = "paused at " + clock_text(w.now) + " of " + clock_text(length());
    else
        note = "watching " + clock_text(w.now) + " of " + clock_text(length()) + " at " +
               std::to_string(speeds[w.speed]) + "x";
    set_title_note(note);
}

// The sound plays at 1x only, on the real clock: a change at machine time `cycles`
// sounds at the real moment the pace gives it.
bool sound_on() {
    return speeds[w.speed] == 1 && !w.paused && !skipping();
}
uint64_t real_at(uint64_t cycles) {
    uint64_t ahead = cycles > w.anchor_machine ? cycles - w.anchor_machine : 0;
    return w.anchor_real + ahead / uint64_t(speeds[w.speed]);
}
void anchor_here() {
    w.anchor_machine = w.now;
    w.anchor_real = real_cycles();
    bool on = sound_on();
    set_audio_clock(0, !on);
    if (on) push_speaker_change(w.anchor_real, w.sounding);
}

// The frame of the last retrace, on the window and in SNARLWYRM_SHOWN_FRAMES.
void show_frame() {
    if (!window_is_open()) return;
    w.last_present = real_cycles();
    w.shown_retrace = w.latched_retrace;
    present_frame();
    if (w.shown) { // read as it grows
        std::fprintf(w.shown, "%" PRIu64 " %08x\n", w.latched_retrace, core::frame_hash());
        std::fflush(w.shown);
    }
    show_title();
}

void place_window() {
    SDL_Window* window = window_handle();
    if (w.placed || !window) return;
    w.placed = true;
    const Handoff& h = *w.handoff;
    if (!h.placed) return;
    if (h.fullscreen) {
        SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else {
        SDL_SetWindowSize(window, h.w, h.h);
        SDL_SetWindowPosition(window, h.x, h.y);
    }
    invalidate_window();
}

void go_back() {
    Handoff& h = *w.handoff;
    h = Handoff{};
    h.restart = true;
    h.target = w.now > skip_cycles ? w.now - skip_cycles : 0;
    h.speed = w.speed;
    h.paused = w.paused;
    if (SDL_Window* window = window_handle()) {
        h.placed = true;
        h.fullscreen = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
        SDL_GetWindowPosition(window, &h.x, &h.y);
        SDL_GetWindowSize(window, &h.w, &h.h);
    }
    throw GoBack{};
}

void key(const SDL_KeyboardEvent& k) {
    SDL_Keycode code = k.keysym.sym;
    if ((code == SDLK_RETURN || code == SDLK_KP_ENTER) && (k.keysym.mod & KMOD_ALT)) {
        if (!k.repeat) toggle_fullscreen();
        return;
    }
    switch (code) {
    case SDLK_ESCAPE:
        w.ending = true;
        break;
    case SDLK_SPACE:
        if (k.repeat) break;
        if (skipping()) {
            w.pause_after_skip = !w.pause_after_skip;
            break;
        }
        w.paused = !w.paused;
        if (w.paused) show_frame(); // above 1x the last one shown may be a little behind
        anchor_here();
        break;
    case SDLK_PLUS:
    case SDLK_KP_PLUS:
    case SDLK_EQUALS: // the + key, unshifted
    case SDLK_MINUS:
    case SDLK_KP_MINUS: {
        bool up = code != SDLK_MINUS && code != SDLK_KP_MINUS;
        int next = w.speed + (up ? 1 : -1);
        if (next < 0 || next >= speed_count) break;
        w.speed = next;
        if (!skipping()) anchor_here();
        break;
    }
    case SDLK_RIGHT:
        w.skip_to = (skipping() ? w.skip_to : w.now) + skip_cycles;
        w.pause_after_skip = w.paused;
        w.paused = false;
        set_audio_clock(0, true);
        break;
    case SDLK_LEFT:
        go_back();
        break;
    case SDLK_F12:
        if (!k.repeat) save_screenshot();
        break;
    default:
        break;
    }
    show_title();
}

void handle(const SDL_Event& e) {
    switch (e.type) {
    case SDL_QUIT:
        w.ending = true;
        break;
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) w.ending = true;
        window_event(e.window);
        break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
        invalidate_window();
        break;
    case SDL_KEYDOWN:
        key(e.key);
        break;
    default:
        break;
    }
}

void look_at_events() {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    w.last_look = real_cycles();
    SDL_Event e;
    while (SDL_PollEvent(&e))
        handle(e);
}

// Waits for events for at most `ms` milliseconds, showing the frame again where the
// window was uncovered.
void wait_for_events(int ms) {
    SDL_Event e;
    if (SDL_WaitEventTimeout(&e, ms)) {
        handle(e);
        while (SDL_PollEvent(&e))
            handle(e);
    }
    w.last_look = real_cycles();
    redraw_if_needed();
}

void end_if_asked() {
    if (!w.ending) return;
    w.ending = false;
    w.viewer_ended = true;
    throw ProgramExit{0};
}

// Stops the play where the game has parted from the recording: the picture stays, the
// title says so, until Esc or the window's close.
[[noreturn]] void stop_out_of_step(const std::string& why) {
    core::terminal_message("snarlwyrm: %s: %s\n", w.path.c_str(), why.c_str());
    w.stopped = true;
    set_audio_clock(0, true);
    if (window_handle()) {
        set_title_note("stopped: " + why + " (Esc ends)");
        while (!w.ending)
            wait_for_events(100);
    }
    throw ProgramExit{out_of_step_status};
}

void pace(uint64_t cycles) {
    for (;;) {
        end_if_asked();
        if (w.paused) {
            // Paused, the window shows the frame the machine stands at.
            if (w.shown_retrace != w.latched_retrace) show_frame();
            show_title();
            wait_for_events(100);
            if (!w.paused) anchor_here();
            continue;
        }
        uint64_t real = real_cycles();
        uint64_t due = real_at(cycles);
        if (real >= due) {
            if (real > due + stall_cycles) { // the host stalled: no rush to catch up
                w.now = cycles;
                anchor_here();
            }
            if (real - w.last_look >= event_look_cycles) look_at_events();
            if (!w.paused || w.ending) return;
            continue; // a pause asked for just now holds here, on the frame shown
        }
        uint64_t left = due - real;
        if (left > pit_input_hz * 3 / 1000) {
            uint64_t ms = left * 1000 / pit_input_hz - 1;
            wait_for_events(int(ms > 100 ? 100 : ms));
        } else {
            std::this_thread::sleep_for(std::chrono::nanoseconds(left * 1000000000 / pit_input_hz));
        }
    }
}

int read_recording(const char* path) {
    std::string text, error;
    if (!rec::read_recording_file(path, text, error)) {
        core::terminal_message("snarlwyrm: %s\n", core::shown(error).c_str());
        return unreadable_status;
    }
    rec::Parsed& r = w.recording;
    if (!rec::parse(text, r, error)) {
        core::terminal_message("snarlwyrm: %s: %s\n", w.path.c_str(), core::shown(error).c_str());
        return unreadable_status;
    }
    if (!r.header_complete) {
        core::terminal_message("snarlwyrm: %s is cut short in its header (line %d): there is "
                               "nothing to watch\n",
                               w.path.c_str(), r.last_line + 1);
        return out_of_step_status;
    }
    if (r.header.game_version != SNARLWYRM_VERSION) {
        size_t at = text.find("\ngame ");
        long line = at == std::string::npos
                        ? 0
                        : std::count(text.begin(), text.begin() + long(at), '\n') + 2;
        core::terminal_message(
            "snarlwyrm: %s was recorded by version %s of the game and this is version %s: "
            "it would not play the same here (its line %ld)\n",
            w.path.c_str(), core::shown(r.header.game_version).c_str(), SNARLWYRM_VERSION, line);
        return out_of_step_status;
    }
    for (const rec::StoredFile& f : r.header.files) {
        if (f.state == rec::StoredFile::State::unreadable) {
            core::terminal_message("snarlwyrm: %s: its %s could not be read when it was made, so "
                                   "the game cannot start as it did\n",
                                   w.path.c_str(), f.name.c_str());
            return unreadable_status;
        }
    }
    return 0;
}

void set_up_machine() {
    const rec::Header& h = w.recording.header;
    core::power_on();
    rec::start_as_recorded(w.recording);
    core::memory_files::FileSet files;
    for (const rec::StoredFile& f : h.files) {
        if (f.state == rec::StoredFile::State::content) files.emplace_back(f.name, f.bytes);
    }
    core::memory_files::use(std::move(files));
}

void open_outputs(bool from_start) {
    const char* hashes = std::getenv("SNARLWYRM_FRAME_HASHES");
    if (from_start && hashes && *hashes && !w.hashes.open(hashes))
        core::terminal_message("snarlwyrm: cannot write the frame hashes %s\n", hashes);
    const char* shown = std::getenv("SNARLWYRM_SHOWN_FRAMES");
    if (shown && *shown) w.shown = core::host_system::open_output(shown, !from_start);
}

void close_outputs() {
    w.hashes.close();
    if (w.shown) std::fclose(w.shown);
    w.shown = nullptr;
}

// After the game has ended by itself: whether it followed the recording to its end.
int check_end(int status) {
    const rec::Parsed& r = w.recording;
    size_t left = r.events.size() - w.next_event;
    if (!r.ended) return status; // a cut recording has said where it stopped
    if (left > 0) {
        core::terminal_message("snarlwyrm: %s: out of step at %s: the game ended (status %d) "
                               "with %zu of the recording's events still to come\n",
                               w.path.c_str(), place_text(w.now).c_str(), status, left);
        return out_of_step_status;
    }
    if (status != r.end_status) {
        core::terminal_message("snarlwyrm: %s: out of step at the end: the game ended with status "
                               "%d, the recorded one with %d\n",
                               w.path.c_str(), status, r.end_status);
        return out_of_step_status;
    }
    return status;
}

// The machine's host while a recording plays: the recording's time and input, the
// window's picture and sound at the pace chosen. The viewer's mouse is not the game's.
class WatchHost final : public WindowHost {
  public:
    uint64_t clock_cycles() override;
    void wait_until(uint64_t cycles, bool wake_on_input) override;
    uint64_t next_input_cycles() override;
    void poll_input() override;
    void retrace_started() override;
    void speaker_changed(uint64_t cycles, uint32_t divisor) override;
    void mouse_mode_changed(bool) override {}
    void mouse_position_set(int, int) override {}
};

uint64_t WatchHost::clock_cycles() {
    return w.now;
}

void WatchHost::wait_until(uint64_t cycles, bool) {
    place_window();
    if (cycles > w.limit) {
        w.now = w.limit;
        stop_out_of_step(w.limit_message);
    }
    if (cycles <= w.now) return;
    if (skipping()) {
        end_if_asked();
        if (real_cycles() - w.last_look >= event_look_cycles) look_at_events();
        if (cycles < w.skip_to) {
            w.now = cycles;
            return;
        }
        w.now = cycles;
        w.paused = w.pause_after_skip;
        anchor_here();
        show_frame();
        return;
    }
    pace(cycles);
    w.now = cycles;
}

uint64_t WatchHost::next_input_cycles() {
    const auto& events = w.recording.events;
    return w.next_event < events.size() ? events[w.next_event].cycles : core::never;
}

void WatchHost::poll_input() {
    const auto& events = w.recording.events;
    while (w.next_event < events.size() && events[w.next_event].cycles <= w.now)
        core::deliver(events[w.next_event++]);
}

void WatchHost::retrace_started() {
    w.latched_retrace = core::retrace_index_at(w.now);
    w.hashes.at_retrace(w.latched_retrace);
    uint64_t every = skipping()            ? skipping_frame_cycles
                     : speeds[w.speed] > 1 ? fast_frame_cycles
                                           : 0;
    if (!every || real_cycles() - w.last_present >= every) show_frame();
}

void WatchHost::speaker_changed(uint64_t cycles, uint32_t divisor) {
    w.sounding = divisor;
    if (sound_on()) push_speaker_change(real_at(cycles), divisor);
}

// One play from the start, in a process of its own.
int play(ProgramEntry entry) {
    Handoff& h = *w.handoff;
    bool from_start = !h.restart;
    // Without a display there is nothing to watch on (and no game to part from).
    if (!start_video()) return 1;
    static WatchHost watching;
    host::use(watching);
    set_up_machine();
    // What the game printed before its window opened is on the terminal already.
    if (!from_start) core::set_terminal_echo(false);
    w.speed = h.speed;
    w.skip_to = h.target;
    w.pause_after_skip = h.paused;
    const rec::Parsed& r = w.recording;
    if (r.ended) {
        w.limit = r.end_cycles;
        w.limit_message = "the game goes on past the recording's end at " +
                          place_text(r.end_cycles) + ": it has parted from the recording";
    } else {
        w.limit = length();
        w.limit_message = "the recording is cut short after its line " +
                          std::to_string(r.last_line) + ", at " + place_text(w.limit);
    }
    open_outputs(from_start);
    h = Handoff{};
    start_clock();
    anchor_here();
    open_audio();

    std::vector<std::string> args = r.header.arguments;
    std::vector<char*> argv;
    static char program_name[] = "snarlwyrm";
    argv.push_back(program_name);
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int status = 0;
    try {
        status = core::run_entry(entry, int(argv.size() - 1), argv.data());
        if (w.stopped)
            status = out_of_step_status;
        else if (!w.viewer_ended)
            status = check_end(status);
    } catch (const GoBack&) {
        close_outputs();
        close_window();
        close_audio();
        SDL_Quit();
        std::fflush(nullptr);
        std::_Exit(0);
    }
    close_outputs();
    close_window();
    close_audio();
    SDL_Quit();
    if (window_was_opened() && core::current_mode() != mode_vga_256) core::terminal_notice();
    core::terminal().finish();
    return status;
}

} // namespace

namespace {
ProgramEntry watched_entry = nullptr;
int play_shared(void* shared) {
    w.handoff = static_cast<Handoff*>(shared);
    return play(watched_entry);
}
bool play_again(const void* shared) {
    return static_cast<const Handoff*>(shared)->restart;
}
} // namespace

int run(const char* path, ProgramEntry entry) {
    w.path = core::shown(path); // as messages quote it
    int status = read_recording(path);
    if (status != 0) return status;
    // Each play, and each going back, starts from the program's first state.
    watched_entry = entry;
    std::string why;
    status = core::host_process::play_in_fresh_processes(sizeof(Handoff), play_shared, play_again, why);
    if (status >= 0) return status;
    core::terminal_message("snarlwyrm: cannot watch %s: %s\n", w.path.c_str(), why.c_str());
    return 1;
}

} // namespace machine::sdl::watch
