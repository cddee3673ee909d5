// Watching a recording in the page (watch.js gives it: dropped, opened, or named in the
// page's address as ?watch=FILE). As in the window (machine/sdl/watch.cpp), the machine's
// time is the recording's, moving at the game's waits with each event let in at its own
// machine time, paced against the page's clock at the speed chosen; the sound plays at
// 1x only; the recording's files are used in memory, so the player's scores are never
// touched. Going back means a game that has not run yet: the page starts afresh at the
// moment asked for (watch.js), running at full speed to it.
#include <emscripten/em_js.h>
#include <emscripten/em_macros.h>

#include <cinttypes>
#include <cstdio>
#include <string>
#include <vector>

#include "machine/core/core.h"
#include "machine/core/dos_clock.h"
#include "machine/core/memory_files.h"
#include "machine/core/power_on.h"
#include "machine/core/recording.h"
#include "machine/core/terminal.h"
#include "machine/core/text.h"
#include "machine/dos.h"
#include "machine/timer.h"
#include "machine/web/page_host.h"
#include "machine/web/web.h"
#include "snarlwyrm_version.h"

// The page's side (watch.js).
EM_JS(int, page_watch_size, (), { return Page.watchBytes ? Page.watchBytes.length : -1; });
EM_JS(void, page_watch_copy, (char* to), { HEAPU8.set(Page.watchBytes, to); });
EM_JS(double, page_watch_at, (), { return Page.watchStart.at; });
EM_JS(int, page_watch_speed, (), { return Page.watchStart.speed; });
EM_JS(int, page_watch_paused, (), { return Page.watchStart.paused ? 1 : 0; });
EM_JS(void, page_watch_message, (const char* text), { Page.watchMessage(UTF8ToString(text)); });
EM_JS(void, page_watch_changed, (), { Page.watchChanged(); });
// Sleeps for `ms` (negative: until the page wakes it, as a control does).
EM_ASYNC_JS(void, page_watch_sleep, (double ms), { await Page.sleep(ms, true); });

namespace machine::web::watch {
namespace {

namespace rec = core::recording;

constexpr int out_of_step_status = 3;
constexpr int speeds[] = {1, 2, 4, 8};
constexpr int speed_count = 4;
constexpr uint64_t skip_cycles = uint64_t(10) * pit_input_hz;
constexpr double stall_ms = 250;
// Running ahead of the page's clock, the browser still gets a turn this often.
constexpr double turn_ms = 30;

struct Watch {
    bool active = false;
    rec::Parsed recording;
    uint64_t now = 0;
    size_t next_event = 0;
    uint64_t limit = core::never;
    std::string limit_message;
    int speed = 0;
    bool paused = false;
    uint64_t skip_to = 0;
    bool pause_after_skip = false;
    bool ending = false, viewer_ended = false, stopped = false;
    uint64_t anchor_machine = 0;
    double anchor_ms = 0, last_turn_ms = 0;
    uint32_t sounding = 0;
    // The retrace whose picture the page holds (time may have moved past the next at a
    // wait before the machine has looked).
    uint64_t latched_retrace = 0;
} w;

uint64_t length() {
    const rec::Parsed& r = w.recording;
    if (r.ended) return r.end_cycles;
    return r.events.empty() ? 0 : r.events.back().cycles;
}

bool skipping() {
    return w.now < w.skip_to;
}
bool sound_on() {
    return speeds[w.speed] == 1 && !w.paused && !skipping();
}
double ms_at(uint64_t cycles) {
    uint64_t ahead = cycles > w.anchor_machine ? cycles - w.anchor_machine : 0;
    return w.anchor_ms + double(ahead) / MachineClock::cycles_per_ms / speeds[w.speed];
}
uint64_t audio_cycles_at(double ms) {
    return uint64_t(ms * MachineClock::cycles_per_ms);
}
void anchor_here() {
    w.anchor_machine = w.now;
    w.anchor_ms = real_ms();
    if (sound_on()) push_speaker_change(audio_cycles_at(w.anchor_ms), w.sounding);
    page_watch_changed();
}

std::string place_text(uint64_t cycles) {
    char text[96];
    std::snprintf(text, sizeof text, "%.3f s (retrace %" PRIu64 ")", double(cycles) / pit_input_hz,
                  core::retrace_index_at(cycles));
    return text;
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

[[noreturn]] void stop_out_of_step(const std::string& why) {
    say("the recording stops here: " + why);
    w.stopped = true;
    page_watch_changed();
    while (!w.ending)
        page_watch_sleep(-1);
    throw ProgramExit{out_of_step_status};
}

void give_a_turn() {
    double now = real_ms();
    if (now - w.last_turn_ms < turn_ms) return;
    page_watch_sleep(0);
    w.last_turn_ms = real_ms();
}

bool read(std::string& error) {
    int size = page_watch_size();
    if (size < 0) return false;
    if (size_t(size) > rec::largest_recording) {
        error = "it is larger than any recording";
        return false;
    }
    std::string text(size_t(size), '\0');
    if (size > 0) page_watch_copy(text.data());
    rec::Parsed& r = w.recording;
    if (!rec::parse(text, r, error)) return false;
    if (!r.header_complete) {
        error = "it is cut short in its header: there is nothing to watch";
        return false;
    }
    if (r.header.game_version != SNARLWYRM_VERSION) {
        error = "it was recorded by version " + core::shown(r.header.game_version) +
                " of the game and this is version " SNARLWYRM_VERSION
                ": it would not play the same here (its game line)";
        return false;
    }
    for (const rec::StoredFile& f : r.header.files) {
        if (f.state == rec::StoredFile::State::unreadable) {
            error = "its " + f.name + " could not be read when it was made";
            return false;
        }
    }
    return true;
}

int check_end(int status) {
    const rec::Parsed& r = w.recording;
    if (!r.ended || w.stopped || w.viewer_ended) return w.stopped ? out_of_step_status : status;
    size_t left = r.events.size() - w.next_event;
    if (left > 0) {
        say("out of step at " + place_text(w.now) + ": the game ended (status " +
            std::to_string(status) + ") with " + std::to_string(left) +
            " of the recording's events still to come");
        return out_of_step_status;
    }
    if (status != r.end_status) {
        say("out of step at the end: the game ended with status " + std::to_string(status) +
            ", the recorded one with " + std::to_string(r.end_status));
        return out_of_step_status;
    }
    return status;
}

// The machine's host while a recording plays: the recording's time and input, the page's
// picture and sound at the pace chosen. The viewer's mouse is not the game's.
class WatchHost final : public PageHost {
  public:
    uint64_t clock_cycles() override;
    void wait_until(uint64_t cycles, bool wake_on_input) override;
    uint64_t next_input_cycles() override;
    void poll_input() override;
    void retrace_started() override;
    void speaker_changed(uint64_t cycles, uint32_t divisor) override;
    void mouse_mode_changed(bool) override {}
};

uint64_t audio_clock(bool& held) {
    held = !sound_on();
    return audio_cycles_at(real_ms());
}

} // namespace

bool requested() {
    return page_watch_size() >= 0;
}

int run(ProgramEntry entry) {
    std::string error;
    if (!read(error)) {
        say("this recording cannot be watched: " + error);
        return error.find("version") != std::string::npos ? out_of_step_status : 2;
    }
    const rec::Parsed& r = w.recording;
    const rec::Header& h = r.header;
    core::power_on();
    rec::start_as_recorded(r);
    core::memory_files::FileSet files;
    for (const rec::StoredFile& f : h.files) {
        if (f.state == rec::StoredFile::State::content) files.emplace_back(f.name, f.bytes);
    }
    core::memory_files::use(std::move(files));
    if (r.ended) {
        w.limit = r.end_cycles;
        w.limit_message = "the game goes on past the recording's end at " +
                          place_text(r.end_cycles) + ": it has parted from the recording";
    } else {
        w.limit = length();
        w.limit_message = "the recording is cut short after its line " +
                          std::to_string(r.last_line) + ", at " + place_text(w.limit);
    }
    int speed = page_watch_speed();
    w.speed = speed >= 0 && speed < speed_count ? speed : 0;
    double at = page_watch_at();
    w.skip_to = at > 0 ? uint64_t(at) : 0;
    w.pause_after_skip = page_watch_paused() != 0;
    w.paused = w.skip_to == 0 && w.pause_after_skip;
    w.active = true;
    static WatchHost watching;
    host::use(watching);
    set_audio_clock(audio_clock);
    start_frame_hashes();
    anchor_here();

    std::vector<std::string> args = h.arguments;
    std::vector<char*> argv;
    static char program_name[] = "snarlwyrm";
    argv.push_back(program_name);
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    int status = core::run_entry(entry, int(argv.size() - 1), argv.data());
    status = check_end(status);
    end_frame_hashes();
    return status;
}

uint64_t WatchHost::clock_cycles() {
    return w.now;
}

void WatchHost::retrace_started() {
    w.latched_retrace = core::retrace_index_at(w.now);
    PageHost::retrace_started(); // the page's picture, and its frame hashes
}

void WatchHost::wait_until(uint64_t cycles, bool) {
    if (cycles > w.limit) {
        w.now = w.limit;
        stop_out_of_step(w.limit_message);
    }
    if (cycles <= w.now) return;
    end_if_asked();
    if (skipping()) {
        w.now = cycles;
        if (!skipping()) {
            w.paused = w.pause_after_skip;
            anchor_here();
        }
        give_a_turn();
        return;
    }
    for (;;) {
        end_if_asked();
        if (w.paused) {
            page_watch_sleep(-1);
            if (!w.paused) anchor_here();
            continue;
        }
        double real = real_ms(), due = ms_at(cycles);
        if (real >= due) {
            if (real > due + stall_ms) { // the page stalled: on from here
                w.now = cycles;
                anchor_here();
            }
            give_a_turn();
            if (!w.paused || w.ending) break;
            continue; // a pause asked for during the turn holds here
        }
        page_watch_sleep(due - real);
        w.last_turn_ms = real_ms();
        if (skipping()) break; // a skip asked for meanwhile
    }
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

void WatchHost::speaker_changed(uint64_t cycles, uint32_t divisor) {
    w.sounding = divisor;
    if (sound_on()) push_speaker_change(audio_cycles_at(ms_at(cycles)), divisor);
}

} // namespace machine::web::watch

extern "C" {

using namespace machine::web::watch;

// The controls (watch.js): 1 pause or play on, 2 faster, 3 slower, 4 ten seconds ahead,
// 5 end. Going back is the page's (it starts afresh).
EMSCRIPTEN_KEEPALIVE void snarl_watch_control(int control) {
    if (!w.active) return;
    switch (control) {
    case 1:
        if (skipping())
            w.pause_after_skip = !w.pause_after_skip;
        else
            w.paused = !w.paused;
        if (!skipping()) anchor_here();
        break;
    case 2:
    case 3: {
        int next = w.speed + (control == 2 ? 1 : -1);
        if (next >= 0 && next < speed_count) w.speed = next;
        if (!skipping()) anchor_here();
        break;
    }
    case 4:
        w.skip_to = (skipping() ? w.skip_to : w.now) + skip_cycles;
        w.pause_after_skip = w.paused;
        w.paused = false;
        break;
    case 5:
        w.ending = true;
        break;
    default:
        break;
    }
    page_watch_changed();
}
// To a later moment, at full speed.
EMSCRIPTEN_KEEPALIVE void snarl_watch_skip_to(double cycles) {
    if (!w.active || cycles <= double(w.now)) return;
    w.skip_to = uint64_t(cycles);
    w.pause_after_skip = w.paused;
    w.paused = false;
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
    return double(length());
}
EMSCRIPTEN_KEEPALIVE double snarl_watch_target() {
    return double(w.skip_to);
}
EMSCRIPTEN_KEEPALIVE int snarl_watch_speed() {
    return w.speed;
}
// 0 playing, 1 paused, 2 skipping, 3 stopped out of step.
EMSCRIPTEN_KEEPALIVE int snarl_watch_state() {
    return w.stopped ? 3 : skipping() ? 2 : w.paused ? 1 : 0;
}

} // extern "C"
