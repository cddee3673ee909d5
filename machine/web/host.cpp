// The machine's time in the page, and its waits: machine time moves only when the game
// waits, and a wait sleeps in the page (giving the browser its turn) until the running
// clock reaches its target or, for a wait that ends on input, until input comes.
#include <emscripten/em_js.h>
#include <emscripten/em_macros.h>

#include "machine/core/core.h"
#include "machine/web/page_host.h"
#include "machine/web/web.h"

// The page's side (page.js).
EM_JS(double, page_now_ms, (), { return performance.now(); });
// Sleeps for `ms` (negative: until the page wakes it), or less when input comes and
// `wake_on_input` is set, or when the player goes away or comes back.
EM_ASYNC_JS(void, page_sleep, (double ms, int wake_on_input),
            { await Page.sleep(ms, wake_on_input != 0); });

// The other tabs' hold on the scores (page.js): taken with the store read in, and let go
// with this tab's files stored.
// 1 when held or stored, else 0 with the reason in `why`.
EM_ASYNC_JS(int, page_hold_store, (int exclusive, int wait_ms, char* why, int room), {
    var reason = await Page.holdStore(exclusive != 0, wait_ms);
    if (reason) stringToUTF8(reason, why, room);
    return reason ? 0 : 1;
});
EM_ASYNC_JS(int, page_release_store, (char* why, int room), {
    var reason = await Page.releaseStore();
    if (reason) stringToUTF8(reason, why, room);
    return reason ? 0 : 1;
});

namespace machine::web {

double real_ms() {
    return page_now_ms();
}

MachineClock& machine_clock() {
    static MachineClock c{page_now_ms()};
    return c;
}

} // namespace machine::web

namespace {

// While the game only waits for input (its idle polling, or a read of the keyboard) and
// the speaker is quiet, nothing it does between two ticks can be seen or heard: the
// page sleeps until input comes or this long, and the machine then catches up on the
// ticks slept through in one go, each wait ending at its target as always; input waits
// until it has caught up, and comes in at the moment it is let in. A title that waits
// for a click wakes the page 4 times a second instead of at every tick.
constexpr double idle_slice_ms = 250;
bool catching_up = false;

} // namespace

namespace machine::web {

uint64_t PageHost::clock_cycles() {
    return web::machine_clock().machine();
}

void PageHost::wait_until(uint64_t cycles, bool wake_on_input) {
    web::game_sleeps(!wake_on_input);
    web::sync_mouse();
    auto& clock = web::machine_clock();
    for (;;) {
        if (core::closing()) return;
        if (web::close_pending()) {
            // The page is closing: a wait for input ends now (the quit is the input), a
            // wait for time at its target, at once, so that the quit comes in at the look
            // after it, as the recording will replay it.
            if (catching_up) {
                catching_up = false;
                web::hold_input(false);
            }
            if (!wake_on_input) clock.skip_to(cycles);
            return;
        }
        // Standing still until the mouse is taken back, the input that may take it is
        // looked at as it comes.
        if (web::waiting_for_click() && web::input_waiting()) web::deliver_input();
        double now = web::real_ms();
        double sleep_ms = 0;
        bool idle = wake_on_input && web::speaker_quiet(clock.machine());
        bool woken = wake_on_input && !catching_up && web::input_waiting();
        uint64_t lag = idle || catching_up ? web::MachineClock::largest_idle_lag
                                           : web::MachineClock::largest_lag;
        if (clock.wait(cycles, now, woken, sleep_ms, lag)) {
            if (clock.turn_due(now)) {
                page_sleep(0, 0); // late at every wait: the browser still gets its turn
                clock.turned(web::real_ms());
            }
            return;
        }
        if (catching_up) { // caught up: the input held meanwhile may come in
            catching_up = false;
            web::hold_input(false);
            continue;
        }
        bool stretched = idle && sleep_ms >= 0 && sleep_ms < idle_slice_ms;
        if (stretched) sleep_ms = idle_slice_ms;
        page_sleep(sleep_ms, wake_on_input ? 1 : 0);
        if (stretched) {
            catching_up = true;
            web::hold_input(true);
        }
        clock.turned(web::real_ms());
        web::sync_mouse(); // the click that ended a stand-still takes the mouse
    }
}

uint64_t PageHost::next_input_cycles() {
    return core::never;
}

void PageHost::poll_input() {
    web::deliver_input();
}

void PageHost::retrace_started() {
    web::recording_at_retrace();
    web::picture_latched();
}

void PageHost::video_mode_set(uint8_t) {
    // The canvas shows the text screen from the start; from the first mode on, standard
    // output goes only there, as it does in the window.
    core::set_terminal_echo(false);
}

void PageHost::speaker_changed(uint64_t cycles, uint32_t divisor) {
    web::push_speaker_change(cycles, divisor);
}

void PageHost::mouse_mode_changed(bool relative) {
    web::capture().set_play(relative);
    web::recording_mouse_mode(relative);
}

// A page cannot move the system pointer; the driver's pointer follows the next motion.
void PageHost::mouse_position_set(int, int) {
    web::driver_placed_pointer();
}

// Another tab's hold is waited for as long as the window waits for another game's lock.
bool PageHost::shared_files_held(bool exclusive, std::string& why) {
    char reason[200] = "";
    if (page_hold_store(exclusive ? 1 : 0, dos_lock_wait_ms, reason, sizeof reason)) return true;
    why = reason;
    return false;
}

bool PageHost::shared_files_released(std::string& why) {
    char reason[200] = "";
    if (page_release_store(reason, sizeof reason)) return true;
    why = reason;
    return false;
}

} // namespace machine::web

namespace machine::host {
Host& playing_host() {
    static web::PageHost page;
    return page;
}
} // namespace machine::host
