// snarlwyrm: the game in a window, with the speaker on the sound card and real time.
#include "machine/program.h"

#include <SDL.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "machine/core/core.h"
#include "machine/core/dos_clock.h"
#include "machine/core/host_system.h"
#include "machine/core/power_on.h"
#include "machine/core/terminal.h"
#include "machine/dos.h"
#include "machine/host.h"
#include "machine/sdl/audio.h"
#include "machine/sdl/clock.h"
#include "machine/sdl/input.h"
#include "machine/sdl/places.h"
#include "machine/sdl/recording.h"
#include "machine/sdl/run_figures.h"
#include "machine/sdl/submit.h"
#include "machine/sdl/watch.h"
#include "machine/sdl/window.h"
#include "machine/timer.h"
#include "machine/video.h"
#include "snarlwyrm_version.h"

namespace machine {
namespace {

// --help: the installed command's own lines (dist/snarlwyrm.in), but for where the files
// are kept, which is where this program runs.
constexpr char usage[] =
    "Usage: snarlwyrm [-notest]\n"
    "       snarlwyrm --watch RECORDING\n"
    "       snarlwyrm --submit RECORDING [URL]\n"
    "Plays Snarlwyrm in a window of its own: the mouse steers, the left button fires,\n"
    "the right button pauses, Esc ends a game and quits at the title.\n"
    "  -notest    start without the check of the machine\n"
    "  --watch RECORDING\n"
    "             play a recorded session back (Space pauses, + and - the speed,\n"
    "             Left and Right ten seconds, Esc ends)\n"
    "  --submit RECORDING [URL]\n"
    "             send it to a hall of fame (http://localhost:8080/) and say the outcome\n"
    "  --help     show this help and exit\n"
    "  --version  show the version and exit\n";

// Unset, empty and exactly "0" mean no; any other value, even "no" or "00", means yes. run_program
// asks before the game, to listen for marks, and again after it, to print the closing lines.
bool stats_wanted() {
    const char* v = std::getenv("SNARLWYRM_STATS");
    return v && *v && std::strcmp(v, "0") != 0;
}

using core::host_system::cpu_seconds;
using core::host_system::peak_kilobytes;

// pit_input_hz cycles make one second, so pit_input_hz / 4 of them give 250 ms. Taking a double
// lets the latency means keep their fractions.
double milliseconds(double cycles) {
    return cycles * 1000.0 / pit_input_hz;
}

// The signal handler adds to marks_asked, possibly in the middle of other code, so it is atomic.
// marks_printed is the count last answered and is touched only by print_mark_if_asked, outside the
// handler.
std::atomic<unsigned> marks_asked{0};
unsigned marks_printed = 0;
uint64_t program_start = 0;

void ask_for_mark() {
    marks_asked.fetch_add(1, std::memory_order_relaxed);
}

void listen_for_marks() {
    core::host_system::listen_for_figure_requests(ask_for_mark);
}

// One line, key=value, for people and for scripts/measure-window.sh.
void print_stats(uint64_t start_cycles, uint64_t underruns, uint64_t late, bool sound) {
    const sdl::RunFigures& f = sdl::figures();
    double seconds = double(sdl::real_cycles() - start_cycles) / pit_input_hz;
    double fast_seconds = 0, tick_hz = 0, retrace_hz_seen = 0;
    // Without a span in which the retrace count moved, the three figures stay 0 and no rate is
    // worked out. With one, 700 retraces in 10 seconds print as retrace_hz=70.000.
    if (f.fast_seen && f.fast_last_retrace > f.fast_first_retrace) {
        fast_seconds = double(f.fast_last_real - f.fast_first_real) / pit_input_hz;
        tick_hz = double(f.fast_last_ticks - f.fast_first_ticks) / fast_seconds;
        retrace_hz_seen = double(f.fast_last_retrace - f.fast_first_retrace) / fast_seconds;
    }
    // Read once, so that cpu_seconds and cpu_percent agree: 3 seconds of it in a run of 60 print
    // as 5.00.
    double cpu = cpu_seconds();
    core::terminal_message(
        "snarlwyrm stats: seconds=%.3f ticks=%llu retraces=%llu frames_presented=%llu "
        "frames_unchanged=%llu audio=%s audio_underruns=%llu late_speaker_changes=%llu "
        "game_rate_seconds=%.3f tick_hz=%.3f retrace_hz=%.3f cpu_seconds=%.3f "
        "cpu_percent=%.2f\n",
        seconds, (unsigned long long)timer_ticks_delivered(),
        (unsigned long long)vga_retrace_count(), (unsigned long long)f.frames_presented,
        (unsigned long long)f.frames_unchanged, sound ? "on" : "none",
        (unsigned long long)underruns, (unsigned long long)late, fast_seconds, tick_hz,
        retrace_hz_seen, cpu, seconds > 0 ? 100.0 * cpu / seconds : 0.0);
    const sdl::InputLatency& l = sdl::latency();
    // first_title_ms is -1 when first_picture_cycles is still 0, which keeps a run without that
    // figure apart from a very quick one.
    core::terminal_message(
        "snarlwyrm stats: first_title_ms=%.3f first_title_wall_ns=%llu "
        "frames_presented_at_once=%llu retraces_seen=%llu input_events_shown=%llu "
        "input_latency_mean_ms=%.3f..%.3f input_latency_max_ms=%.3f..%.3f "
        "audio_samples=%llu peak_rss_kb=%ld\n",
        f.first_picture_cycles ? milliseconds(double(f.first_picture_cycles)) : -1.0,
        (unsigned long long)f.first_picture_wall_ns, (unsigned long long)f.frames_presented_at_once,
        (unsigned long long)f.retraces_seen, (unsigned long long)l.count(),
        milliseconds(l.mean_at_least()), milliseconds(l.mean_at_most()),
        milliseconds(double(l.at_least().max)), milliseconds(double(l.at_most().max)),
        (unsigned long long)sdl::audio_samples(), peak_kilobytes());
}

} // namespace

namespace sdl {

// SDL's own warnings are messages on standard error like the game's.
void log_to_terminal() {
    SDL_LogSetOutputFunction(
        [](void*, int, SDL_LogPriority priority, const char* message) {
            static const char* const names[] = {"",     "VERBOSE", "DEBUG",   "INFO",
                                                "WARN", "ERROR",   "CRITICAL"};
            // SDL's priorities start at 1, hence the empty first name: 4 gives WARN. A number
            // outside 1 to 6 is printed as LOG rather than used as an index.
            int p = int(priority);
            core::terminal_message("%s: %s\n", p > 0 && p < 7 ? names[p] : "LOG", message);
        },
        nullptr);
}

void print_mark_if_asked() {
    unsigned asked = marks_asked.load(std::memory_order_relaxed);
    if (asked == marks_printed) return;
    marks_printed = asked;
    RunFigures& f = figures();
    InputLatency& l = latency();
    core::terminal_message(
        "snarlwyrm mark: n=%u seconds=%.6f ticks=%llu retraces=%llu retraces_seen=%llu "
        "frames_presented=%llu frames_unchanged=%llu cpu_seconds=%.4f playing=%d "
        "input_events_shown=%llu input_latency_total_ms=%.3f input_latency_max_ms=%.3f "
        "input_latency_total_least_ms=%.3f input_latency_max_least_ms=%.3f "
        "audio_underruns=%llu late_speaker_changes=%llu audio_samples=%llu "
        "shortest_gap_ms=%.3f longest_gap_ms=%.3f peak_rss_kb=%ld still_seconds=%.3f away=%d "
        "pacing=%s\n",
        asked, double(real_cycles() - program_start) / pit_input_hz,
        (unsigned long long)timer_ticks_delivered(), (unsigned long long)vga_retrace_count(),
        (unsigned long long)f.retraces_seen, (unsigned long long)f.frames_presented,
        (unsigned long long)f.frames_unchanged, cpu_seconds(), capture().play() ? 1 : 0,
        (unsigned long long)l.count(), milliseconds(double(l.at_most().total)),
        milliseconds(double(l.at_most().max)), milliseconds(double(l.at_least().total)),
        milliseconds(double(l.at_least().max)), (unsigned long long)audio_underruns(),
        (unsigned long long)audio_late_changes(), (unsigned long long)audio_samples(),
        f.longest_gap ? milliseconds(double(f.shortest_gap)) : 0.0,
        milliseconds(double(f.longest_gap)), peak_kilobytes(),
        double(f.still_cycles) / pit_input_hz, machine_away() ? 1 : 0, pacing_state());
    l.restart_max();
    f.shortest_gap = UINT64_MAX;
    f.longest_gap = 0;
}

} // namespace sdl

int run_program(int argc, char** argv, ProgramEntry entry, TableReader read_table) {
    // The standard streams first: a Windows program reaches its console only through them.
    core::terminal(); // before the sound libraries quieten standard error for a moment
    argv = core::host_system::utf8_arguments(argc, argv);
    // The program's own first arguments, before the game's: any other is the game's.
    if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
        std::fputs(usage, stdout);
        std::fputs(sdl::places::where_kept(), stdout);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("snarlwyrm %s\n", SNARLWYRM_VERSION);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    sdl::log_to_terminal();
    // The player's own folder, where the system gives the game one.
    std::string started_in;
    if (!sdl::places::enter_game_folder(started_in)) return 1;
    if (argc > 1 && std::strcmp(argv[1], "--watch") == 0) {
        if (argc != 3) {
            core::terminal_message("usage: snarlwyrm --watch RECORDING\n");
            return 2;
        }
        return sdl::watch::run(sdl::places::as_given(argv[2], started_in).c_str(), entry);
    }
    if (argc > 1 && std::strcmp(argv[1], "--submit") == 0) {
        if (argc != 3 && argc != 4) {
            core::terminal_message("usage: snarlwyrm --submit RECORDING [URL]\n");
            return 2;
        }
        return sdl::submit(sdl::places::as_given(argv[2], started_in), argc == 4 ? argv[3] : "");
    }
    uint64_t start = sdl::real_cycles();
    program_start = start;
    sdl::figures().start_real = start;
    if (stats_wanted()) listen_for_marks();
    // The calendar is the computer's own from machine time 0 on, and its dates are those
    // of the player's zone.
    core::set_calendar_start(int64_t(std::time(nullptr)));
    core::power_on();
    core::set_calendar_local(true);
    core::set_date_source(sdl::read_date); // the date of the moment it is read
    sdl::start_clock();
    if (!sdl::start_recording(argc, argv, read_table)) return 1;
    // The display is brought up when the game first needs it, so that what the program
    // does before (its argument, its messages) does not depend on one.
    sdl::open_audio();

    int status = core::run_entry(entry, argc, argv);

    sdl::end_recording(status);
    bool sound = sdl::audio_playing();
    uint64_t underruns = sdl::audio_underruns(), late = sdl::audio_late_changes();
    sdl::close_window();
    sdl::close_audio();
    SDL_Quit();
    // The closing notice stays on the terminal once the window has gone.
    if (sdl::window_was_opened() && core::current_mode() != mode_vga_256) core::terminal_notice();
    if (stats_wanted()) print_stats(start, underruns, late, sound);
    core::terminal().finish();
    return status;
}

} // namespace machine
