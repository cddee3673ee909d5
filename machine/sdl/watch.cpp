// Watching a recording. The machine's time is the recording's: it moves at the game's
// waits as in the runner's replay, and each event is let in at its own machine time, so
// the game plays exactly as it did (core/session.h). The window paces that time against
// real time at the speed chosen, shows the frames at the retraces and plays the sound at
// 1x.
//
// Going back means playing again from the start, on a game that has not run yet: the
// game keeps its state in its own variables, as a DOS program does, and only a fresh
// process has them as they were. So the first process never runs the game: it reads
// the recording and starts a process of its own for each play from the start
// (core/host_process.h), which opens the window, runs at full speed to the moment asked for
// and plays on from there. A play that goes back hands the moment, the speed and the
// window's place over to the first process and ends; the first process starts the next.
#include "machine/sdl/watch.h"

#include <SDL.h>

#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "machine/core/core.h"
#include "machine/core/frame_hash_file.h"
#include "machine/core/host_process.h"
#include "machine/core/host_system.h"
#include "machine/core/power_on.h"
#include "machine/core/session.h"
#include "machine/core/terminal.h"
#include "machine/core/text.h"
#include "machine/dos.h"
#include "machine/sdl/audio.h"
#include "machine/sdl/clock.h"
#include "machine/sdl/title_bar.h"
#include "machine/sdl/window.h"
#include "machine/sdl/window_host.h"
#include "machine/timer.h"
#include "machine/video.h"

namespace machine::sdl::watch {
namespace {

namespace session = core::session;
using session::Playback;

// A host that stalls longer than this (suspended, swapped out) resumes where it was.
constexpr uint64_t stall_cycles = pit_input_hz / 4;
// Above 1x a frame is shown at most this often; while skipping, now and then.
constexpr uint64_t fast_frame_cycles = pit_input_hz / 70;
constexpr uint64_t skipping_frame_cycles = pit_input_hz / 10;
// Between two looks at the window's events while the machine runs ahead of real time.
constexpr uint64_t event_look_cycles = pit_input_hz / 200;

// Where and how a play starts: at full speed to `target`, then at speed `speed`, paused
// there or not, in the window's place of the play before.
struct Moment {
    uint64_t target = 0;
    int speed = 0;
    bool paused = false;
    bool placed = false; // the window's place below is known
    int x = 0, y = 0, width = 0, height = 0;
    bool fullscreen = false;
};

// Handed from a play that goes back to the first process, in memory they share.
struct Handoff {
    bool again = false;
    Moment next;
};

struct GoBack {}; // thrown from a wait: this play ends to start again

ProgramEntry watching_entry = nullptr;

struct Watch {
    std::string path; // as messages quote it
    session::Recorded recorded;
    Playback playback;
    Moment from; // where this play started
    Handoff* handoff = nullptr;

    uint64_t now = 0;
    bool ending = false;       // Esc or the window's close
    bool viewer_ended = false; // ... which has ended the play
    bool stopped = false;      // out of step, said already
    uint64_t last_look = 0, last_present = 0;
    uint32_t sounding = 0; // the speaker's divisor now, 0 when silent
    // The retrace whose picture the display holds: the machine's time may have moved on
    // past the next one at a wait before the machine has looked.
    uint64_t latched_retrace = 0;
    uint64_t shown_retrace = 0; // ... and the one the window shows
    bool placed = false;        // the window put where the play before left it

    core::FrameHashWriter hashes; // SNARLWYRM_FRAME_HASHES, for a play from the start
    FILE* shown = nullptr;        // SNARLWYRM_SHOWN_FRAMES: "RETRACE HASH" per frame shown
} w;

std::string clock_text(uint64_t cycles) {
    uint64_t s = cycles / pit_input_hz;
    char text[32];
    std::snprintf(text, sizeof text, "%" PRIu64 ":%02" PRIu64, s / 60, s % 60);
    return text;
}

bool skipping() {
    return w.playback.skipping(w.now);
}

void show_title() {
    std::string note;
    uint64_t length = w.recorded.length();
    if (skipping())
        note = "skipping to " + clock_text(w.playback.skip_target());
    else if (w.playback.paused())
        note = "paused at " + clock_text(w.now) + " of " + clock_text(length);
    else
        note = "watching " + clock_text(w.now) + " of " + clock_text(length) + " at " +
               std::to_string(w.playback.speed()) + "x";
    set_title_note(note);
}

// The sound plays at 1x only, on the real clock: a change at machine time `cycles`
// sounds at the real moment the pace gives it.
void anchor_here() {
    w.playback.anchor(w.now, real_cycles());
    bool on = w.playback.sound_on(w.now);
    set_audio_clock(0, !on);
    if (on) push_speaker_change(real_cycles(), w.sounding);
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
    const Moment& m = w.from;
    if (!m.placed) return;
    if (m.fullscreen) {
        SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else {
        SDL_SetWindowSize(window, m.width, m.height);
        SDL_SetWindowPosition(window, m.x, m.y);
    }
    invalidate_window();
}

void go_back() {
    Moment next;
    next.target = w.now > Playback::skip_cycles ? w.now - Playback::skip_cycles : 0;
    next.speed = w.playback.speed_index();
    next.paused = w.playback.paused();
    if (SDL_Window* window = window_handle()) {
        next.placed = true;
        next.fullscreen = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
        SDL_GetWindowPosition(window, &next.x, &next.y);
        SDL_GetWindowSize(window, &next.width, &next.height);
    }
    w.handoff->next = next;
    w.handoff->again = true;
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
        w.playback.toggle_pause(w.now);
        if (skipping()) break;
        if (w.playback.paused()) show_frame(); // above 1x the last one shown may be behind
        anchor_here();
        break;
    case SDLK_PLUS:
    case SDLK_KP_PLUS:
    case SDLK_EQUALS: // the + key, unshifted
    case SDLK_MINUS:
    case SDLK_KP_MINUS: {
        bool up = code != SDLK_MINUS && code != SDLK_KP_MINUS;
        if (w.playback.change_speed(up ? 1 : -1) && !skipping()) anchor_here();
        break;
    }
    case SDLK_RIGHT:
        w.playback.skip_ahead(w.now);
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
[[noreturn]] void stop_out_of_step(const session::Verdict& v) {
    core::terminal_message("snarlwyrm: %s: %s\n", w.path.c_str(), v.reason.c_str());
    w.stopped = true;
    set_audio_clock(0, true);
    if (window_handle()) {
        set_title_note("stopped: " + v.reason + " (Esc ends)");
        while (!w.ending)
            wait_for_events(100);
    }
    throw ProgramExit{v.status};
}

// Waits until real time reaches machine time `cycles` at the speed, looking at the
// window's events meanwhile.
void pace(uint64_t cycles) {
    for (;;) {
        end_if_asked();
        if (w.playback.paused()) {
            // Paused, the window shows the frame the machine stands at.
            if (w.shown_retrace != w.latched_retrace) show_frame();
            show_title();
            wait_for_events(100);
            if (!w.playback.paused()) anchor_here();
            continue;
        }
        if (skipping()) return; // a skip asked for meanwhile
        uint64_t real = real_cycles();
        uint64_t due = w.playback.real_at(cycles);
        if (real >= due) {
            if (real > due + stall_cycles) { // the host stalled: no rush to catch up
                w.now = cycles;
                anchor_here();
            }
            if (real - w.last_look >= event_look_cycles) look_at_events();
            if (!w.playback.paused() || w.ending) return;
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

void open_outputs(bool from_start) {
    std::string hashes = core::host_system::environment("SNARLWYRM_FRAME_HASHES");
    if (from_start && !hashes.empty() && !w.hashes.open(hashes.c_str()))
        core::terminal_message("snarlwyrm: cannot write the frame hashes %s\n", hashes.c_str());
    std::string shown = core::host_system::environment("SNARLWYRM_SHOWN_FRAMES");
    if (!shown.empty()) w.shown = core::host_system::open_output(shown, !from_start);
}

void close_outputs() {
    w.hashes.close();
    if (w.shown) std::fclose(w.shown);
    w.shown = nullptr;
}

// The machine's host while a recording plays: the recording's time and input, the
// window's picture and sound at the pace chosen. The viewer's mouse is not the game's.
class WatchHost final : public session::RecordedInput<WindowHost> {
  public:
    WatchHost() : RecordedInput(w.recorded, w.now) {}
    void wait_until(uint64_t cycles, bool wake_on_input) override;
    void retrace_started() override;
    void speaker_changed(uint64_t cycles, uint32_t divisor) override;
    void mouse_position_set(int, int) override {}
};

void WatchHost::wait_until(uint64_t cycles, bool) {
    place_window();
    if (cycles > w.recorded.limit()) {
        w.now = w.recorded.limit();
        stop_out_of_step(w.recorded.past_limit());
    }
    if (cycles <= w.now) return;
    if (skipping()) {
        end_if_asked();
        if (real_cycles() - w.last_look >= event_look_cycles) look_at_events();
        w.now = cycles;
        if (w.playback.arrived(w.now)) {
            anchor_here();
            show_frame();
        }
        return;
    }
    pace(cycles);
    w.now = cycles;
    if (w.playback.arrived(w.now)) anchor_here(); // a skip asked for during the pace
}

void WatchHost::retrace_started() {
    w.latched_retrace = core::retrace_index_at(w.now);
    w.hashes.at_retrace(w.latched_retrace);
    uint64_t every = skipping()                ? skipping_frame_cycles
                     : w.playback.speed() > 1 ? fast_frame_cycles
                                               : 0;
    if (!every || real_cycles() - w.last_present >= every) show_frame();
}

void WatchHost::speaker_changed(uint64_t cycles, uint32_t divisor) {
    w.sounding = divisor;
    if (w.playback.sound_on(w.now)) push_speaker_change(w.playback.real_at(cycles), divisor);
}

void close_all() {
    close_outputs();
    close_window();
    close_audio();
    SDL_Quit();
}

// One play from the start, in a process of its own.
int play(void* shared) {
    w.handoff = static_cast<Handoff*>(shared);
    w.from = w.handoff->next;
    bool from_start = !w.handoff->again;
    *w.handoff = Handoff{};
    const Moment& from = w.from;
    // Without a display there is nothing to watch on (and no game to part from).
    if (!start_video()) return 1;
    static WatchHost watching;
    host::use(watching);
    core::power_on();
    w.recorded.start_machine();
    w.recorded.use_files_in_memory();
    // What the game printed before its window opened is on the terminal already.
    if (!from_start) core::set_terminal_echo(false);
    w.playback.start(from.target, from.speed, from.paused);
    open_outputs(from_start);
    start_clock();
    anchor_here();
    open_audio();

    int status = 0;
    try {
        status = w.recorded.run(watching_entry);
    } catch (const GoBack&) {
        close_all();
        std::fflush(nullptr);
        std::_Exit(0);
    }
    if (!w.stopped && !w.viewer_ended) {
        session::Verdict v = w.recorded.judge(status, w.now);
        if (v.ending != session::Ending::as_recorded)
            core::terminal_message("snarlwyrm: %s: %s\n", w.path.c_str(), v.reason.c_str());
        status = v.status;
    }
    close_all();
    if (window_was_opened() && core::current_mode() != mode_vga_256) core::terminal_notice();
    core::terminal().finish();
    return status;
}

} // namespace

int run(const char* path, ProgramEntry entry) {
    w.path = core::shown(path);
    watching_entry = entry;
    session::Problem why;
    if (!w.recorded.load_file(path, why) || !w.recorded.check_version(why)) {
        core::terminal_message("snarlwyrm: %s\n", why.about(w.path).c_str());
        return why.status();
    }
    notes_for_the_player(false); // the recording's waits are not the viewer's
    pace_frames_by_retraces(false);
    // Each play, and each going back, starts from the program's first state.
    std::string failed;
    int status = core::host_process::play_in_fresh_processes(
        sizeof(Handoff), play,
        [](const void* shared) { return static_cast<const Handoff*>(shared)->again; }, failed);
    if (status >= 0) return status;
    core::terminal_message("snarlwyrm: cannot watch %s: %s\n", w.path.c_str(), failed.c_str());
    return 1;
}

} // namespace machine::sdl::watch
