// Watching a recording in the page (watch.js gives it: dropped, opened, or named in the
// page's address as ?watch=FILE). As in the window (machine/sdl/watch.cpp), the machine's
// time is the recording's, moving at the game's waits with each event let in at its own
// machine time (core/session.h), paced against the page's clock at the speed chosen; the
// sound plays at 1x only; the recording's files are used in memory, so the player's
// scores are never touched. Going back means a game that has not run yet: the page
// starts afresh at the moment asked for (watch.js), running at full speed to it.
#include <emscripten/em_js.h>
#include <emscripten/em_macros.h>

#include <new>
#include <string>
#include <utility>

#include "machine/core/core.h"
#include "machine/core/power_on.h"
#include "machine/core/session.h"
#include "machine/core/terminal.h"
#include "machine/dos.h"
#include "machine/timer.h"
#include "machine/web/page_host.h"
#include "machine/web/watch_codes.h"
#include "machine/web/web.h"

// The page's side (watch.js): the recording's size, or no_recording when the page watches
// none, or not_had when it could not have the one asked for (and has said why).
EM_JS(int, page_watch_size, (), {
    return Page.watchBytes ? Page.watchBytes.length : Page.watchFailed ? -2 : -1;
});
// The bytes into the module's memory; the page then lets its own copy go.
EM_JS(void, page_watch_copy, (char* to), {
    HEAPU8.set(Page.watchBytes, to);
    Page.watchBytes = new Uint8Array(0);
});
EM_JS(double, page_watch_at, (), { return Page.watchStart.at; });
EM_JS(int, page_watch_speed, (), { return Page.watchStart.speed; });
EM_JS(int, page_watch_paused, (), { return Page.watchStart.paused ? 1 : 0; });
EM_JS(void, page_watch_message, (const char* text), { Page.watchMessage(UTF8ToString(text)); });
EM_JS(void, page_watch_changed, (), { Page.watchChanged(); });
// Sleeps for `ms` (negative: until the page wakes it, as a control does).
EM_ASYNC_JS(void, page_watch_sleep, (double ms), { await Page.sleep(ms, true); });

namespace machine::web::watch {
namespace {

namespace session = core::session;

constexpr int no_recording = -1, not_had = -2;
constexpr double stall_ms = 250;
// Running ahead of the page's clock, the browser still gets a turn this often.
constexpr double turn_ms = 30;

struct Watch {
    bool active = false;
    session::Recorded recorded;
    session::Playback playback;
    uint64_t now = 0;
    bool ending = false, viewer_ended = false, stopped = false;
    double last_turn_ms = 0;
    uint32_t sounding = 0;
    // The retrace whose picture the page holds (time may have moved past the next at a
    // wait before the machine has looked).
    uint64_t latched_retrace = 0;
} w;

// The page's clock in timer cycles, the units of the pace and of the sound's times.
uint64_t cycles_at(double ms) {
    return uint64_t(ms * MachineClock::cycles_per_ms);
}
double ms_at(uint64_t cycles) {
    return double(w.playback.real_at(cycles)) / MachineClock::cycles_per_ms;
}

bool skipping() {
    return w.playback.skipping(w.now);
}
bool sound_on() {
    return w.playback.sound_on(w.now);
}
void anchor_here() {
    double now = real_ms();
    w.playback.anchor(w.now, cycles_at(now));
    if (sound_on()) push_speaker_change(cycles_at(now), w.sounding);
    page_watch_changed();
}

void say(const std::string& text) {
    core::terminal_message("snarlwyrm: %s\n", text.c_str());
    page_watch_message(text.c_str());
}

void end_if_asked() {
    if (!w.ending) return;
    w.ending = false;
    w.viewer_ended = true;
    throw ProgramExit{0};
}

[[noreturn]] void stop_out_of_step(const session::Verdict& v) {
    say("the recording stops here: " + v.reason);
    w.stopped = true;
    page_watch_changed();
    while (!w.ending)
        page_watch_sleep(-1);
    throw ProgramExit{v.status};
}

void give_a_turn() {
    double now = real_ms();
    if (now - w.last_turn_ms < turn_ms) return;
    page_watch_sleep(0);
    w.last_turn_ms = real_ms();
}

bool read(session::Problem& why) {
    int size = page_watch_size();
    if (size < 0) return false;
    if (size_t(size) > core::recording::largest_recording) {
        why = {session::Refusal::unreadable, "is larger than any recording"};
        return false;
    }
    std::string text;
    try {
        text.resize(size_t(size));
    } catch (const std::bad_alloc&) {
        why = {session::Refusal::unreadable, "needs more memory than the page has to read it"};
        return false;
    }
    if (size > 0) page_watch_copy(text.data());
    return w.recorded.load(std::move(text), why) && w.recorded.check_version(why);
}

// The machine's host while a recording plays: the recording's time and input, the page's
// picture and sound at the pace chosen. The viewer's mouse is not the game's.
class WatchHost final : public session::RecordedInput<PageHost> {
  public:
    WatchHost() : RecordedInput(w.recorded, w.now) {}
    void wait_until(uint64_t cycles, bool wake_on_input) override;
    void retrace_started() override;
    void speaker_changed(uint64_t cycles, uint32_t divisor) override;
};

void WatchHost::retrace_started() {
    w.latched_retrace = core::retrace_index_at(w.now);
    PageHost::retrace_started(); // the page's picture, and its frame hashes
}

void WatchHost::wait_until(uint64_t cycles, bool) {
    if (cycles > w.recorded.limit()) {
        w.now = w.recorded.limit();
        stop_out_of_step(w.recorded.past_limit());
    }
    if (cycles <= w.now) return;
    end_if_asked();
    if (skipping()) {
        w.now = cycles;
        if (w.playback.arrived(w.now)) anchor_here();
        give_a_turn();
        return;
    }
    for (;;) {
        end_if_asked();
        if (w.playback.paused()) {
            page_watch_sleep(-1);
            if (!w.playback.paused()) anchor_here();
            continue;
        }
        double real = real_ms(), due = ms_at(cycles);
        if (real >= due) {
            if (real > due + stall_ms) { // the page stalled: on from here
                w.now = cycles;
                anchor_here();
            }
            give_a_turn();
            if (!w.playback.paused() || w.ending) break;
            continue; // a pause asked for during the turn holds here
        }
        page_watch_sleep(due - real);
        w.last_turn_ms = real_ms();
        if (skipping()) break; // a skip asked for meanwhile
    }
    w.now = cycles;
}

void WatchHost::speaker_changed(uint64_t cycles, uint32_t divisor) {
    w.sounding = divisor;
    if (sound_on()) push_speaker_change(cycles_at(ms_at(cycles)), divisor);
}

uint64_t audio_clock(bool& held) {
    held = !sound_on();
    return cycles_at(real_ms());
}

} // namespace

bool requested() {
    return page_watch_size() != no_recording;
}

int run(ProgramEntry entry) {
    session::Problem why;
    if (page_watch_size() == not_had) return session::refused_status; // the page has said why
    if (!read(why)) {
        say("this recording cannot be watched: " + why.about("it"));
        return why.status();
    }
    core::power_on();
    w.recorded.start_machine();
    w.recorded.use_files_in_memory();
    double at = page_watch_at();
    w.playback.start(at > 0 ? uint64_t(at) : 0, page_watch_speed(), page_watch_paused() != 0);
    w.active = true;
    static WatchHost watching;
    host::use(watching);
    set_audio_clock(audio_clock);
    start_frame_hashes();
    anchor_here();

    int status = w.recorded.run(entry);
    if (!w.stopped && !w.viewer_ended) {
        session::Verdict v = w.recorded.judge(status, w.now);
        if (v.ending != session::Ending::as_recorded) say(v.reason);
        status = v.status;
    }
    end_frame_hashes();
    return status;
}

} // namespace machine::web::watch

extern "C" {

using namespace machine::web::watch;

// The controls (watch.js), watch_codes.h's Control: pause or play on, faster, slower, ten
// seconds ahead, the end.
EMSCRIPTEN_KEEPALIVE void snarl_watch_control(int control) {
    if (!w.active) return;
    switch (Control(control)) {
    case Control::pause:
        w.playback.toggle_pause(w.now);
        if (!skipping()) anchor_here();
        break;
    case Control::faster:
    case Control::slower:
        w.playback.change_speed(Control(control) == Control::faster ? 1 : -1);
        if (!skipping()) anchor_here();
        break;
    case Control::ahead:
        w.playback.skip_ahead(w.now);
        break;
    case Control::end:
        w.ending = true;
        break;
    }
    page_watch_changed();
}
// To a later moment, at full speed.
EMSCRIPTEN_KEEPALIVE void snarl_watch_skip_to(double cycles) {
    if (!w.active || cycles <= double(w.now)) return;
    w.playback.skip_to(w.now, uint64_t(cycles));
    page_watch_changed();
}
// Where the play is, for the page's bar, buttons and tests.
EMSCRIPTEN_KEEPALIVE double snarl_watch_now() {
    return double(w.now);
}
// The retrace whose picture is shown.
EMSCRIPTEN_KEEPALIVE double snarl_watch_retrace() {
    return double(w.latched_retrace);
}
EMSCRIPTEN_KEEPALIVE double snarl_watch_length() {
    return double(w.recorded.length());
}
EMSCRIPTEN_KEEPALIVE double snarl_watch_target() {
    return double(w.playback.skip_target());
}
EMSCRIPTEN_KEEPALIVE int snarl_watch_speed() {
    return w.playback.speed_index();
}
// watch_codes.h's State: playing, paused, skipping, stopped out of step.
EMSCRIPTEN_KEEPALIVE int snarl_watch_state() {
    State s = w.stopped             ? State::stopped
              : skipping()          ? State::skipping
              : w.playback.paused() ? State::paused
                                    : State::playing;
    return int(s);
}

} // extern "C"
