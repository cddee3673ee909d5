// snarlwyrm in a browser page: the game on the page's canvas, with the speaker in Web
// Audio and the scores in the browser's own storage. The program ends as on the PC, its
// last screen stays on the canvas, and the page offers to start again.
#include <emscripten/em_js.h>
#include <emscripten/em_macros.h>

#include <cstdint>
#include <cstring>
#include <ctime>

#include "machine/core/core.h"
#include "machine/core/dos_clock.h"
#include "machine/core/power_on.h"
#include "machine/dos.h"
#include "machine/host.h"
#include "machine/program.h"
#include "machine/timer.h"
#include "machine/video.h"
#include "machine/waiting.h"
#include "machine/web/web.h"

EM_JS(void, page_program_ended, (int status), { Page.programEnded(status); });

namespace machine {

int run_program(int argc, char** argv, ProgramEntry entry, TableReader read_table) {
    uint64_t start = host::clock_cycles();
    // The calendar is the computer's own, and its dates are those of the player's zone.
    core::set_calendar_start(int64_t(std::time(nullptr)) - int64_t(start / pit_input_hz));
    core::set_calendar_local(true);
    core::set_date_source(web::read_date); // the date of the moment it is read
    core::power_on();
    int status = 0;
    if (web::watch::requested()) {
        status = web::watch::run(entry);
    } else {
        web::start_recording(argc, argv, read_table);
        status = core::run_entry(entry, argc, argv);
        web::end_recording(status);
    }
    web::program_ended();
    web::screen_may_have_changed(); // the last screen, drawn since the last retrace
    page_program_ended(status);
    return status;
}

} // namespace machine

extern "C" {

// Figures for the page's tests and measurements.
EMSCRIPTEN_KEEPALIVE double snarl_ticks() {
    return double(machine::timer_ticks_delivered());
}
EMSCRIPTEN_KEEPALIVE double snarl_retraces() {
    return double(machine::vga_retrace_count());
}
EMSCRIPTEN_KEEPALIVE int snarl_timer_divisor() {
    return int(machine::timer_divisor());
}
EMSCRIPTEN_KEEPALIVE double snarl_machine_ms() {
    return double(machine::web::machine_clock().machine()) /
           machine::web::MachineClock::cycles_per_ms;
}
EMSCRIPTEN_KEEPALIVE int snarl_mouse_captured() {
    return machine::web::capture().captured() ? 1 : 0;
}

// What the page's hint line follows: bit 0 play (the mouse steers), bit 1 the mouse
// captured, bit 2 the game paused (no frames: its pause or its wait for a key), bit 3 the
// machine standing still until the click or key that takes the mouse back.
EMSCRIPTEN_KEEPALIVE int snarl_mouse_state() {
    auto& c = machine::web::capture();
    return (c.play() ? 1 : 0) | (c.captured() ? 2 : 0) | (c.paused() ? 4 : 0) |
           (machine::web::waiting_for_click() ? 8 : 0);
}

// What the game waits for, for the hint line (machine/waiting.h): 0 nothing in
// particular, 1 a key after a game, 2 the name in the table, 3 the date, 4 the pause.
EMSCRIPTEN_KEEPALIVE int snarl_waiting() {
    return int(machine::waiting());
}

// The high-score table's new entry while the player makes it, for the page to keep apart
// (store.js): 0 when there is none, else 19 bytes laid out as the table file lays out an
// entry's fields: the score (4 bytes, little-endian), the level (2), the name (4) and the
// date (9), each text with its zero byte.
EMSCRIPTEN_KEEPALIVE const uint8_t* snarl_entry_so_far() {
    static uint8_t bytes[19];
    machine::EntrySoFar e = machine::entry_so_far();
    if (!e.present) return nullptr;
    for (int j = 0; j < 4; ++j)
        bytes[j] = uint8_t(e.score >> (8 * j));
    bytes[4] = uint8_t(uint16_t(e.level));
    bytes[5] = uint8_t(uint16_t(e.level) >> 8);
    std::memcpy(bytes + 6, e.name, sizeof e.name);
    std::memcpy(bytes + 10, e.date, sizeof e.date);
    return bytes;
}

// The page is going away (its tab closed, the browser leaving it): as when the window
// is closed, the game ends its way, keeping a name being typed.
EMSCRIPTEN_KEEPALIVE void snarl_close() {
    machine::web::close_program();
}

} // extern "C"
