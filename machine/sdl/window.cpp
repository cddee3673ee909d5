// The game's window: opened at the first video mode, shown at 4:3 and letterboxed,
// fullscreen on Alt+Enter. A frame goes to the screen as soon as the game has drawn it:
// at the game's first sleep after it changed the picture (its wait for the retrace),
// once in each retrace period. A picture changed without a sleep before the retrace
// that ends its period is shown at that retrace, as the display would show it.
#include <SDL.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>

#include "machine/core/core.h"
#include "machine/core/render.h"
#include "machine/core/screenshot.h"
#include "machine/core/terminal.h"
#include "machine/dos.h"
#include "machine/front/input_path.h"
#include "machine/front/notes.h"
#include "machine/front/settings.h"
#include "machine/host.h"
#include "machine/mouse.h"
#include "machine/sdl/clock.h"
#include "machine/sdl/display_server.h"
#include "machine/sdl/frame_pacer.h"
#include "machine/sdl/frame_renderer.h"
#include "machine/sdl/note_image.h"
#include "machine/sdl/input.h"
#include "machine/sdl/pads.h"
#include "machine/sdl/run_figures.h"
#include "machine/sdl/window.h"
#include "machine/sdl/window_icon.h"
#include "machine/timer.h"
#include "machine/video.h"

namespace machine::sdl {
namespace {

SDL_Window* window = nullptr;
FrameRenderer renderer;
bool opened_once = false;
bool dirty = true;
core::Picture picture;
core::Picture shown;

// Retrace periods are numbered by the retrace that begins them.
constexpr uint64_t no_period = UINT64_MAX;
uint64_t presented_in_period = no_period;

// What the last frame shown was made of, so that the game's sleeps can tell cheaply
// whether it has drawn since.
struct Drawn {
    bool valid = false;
    bool display_on = false;
    bool pointer = false;
    int pointer_x = 0, pointer_y = 0;
    std::array<uint8_t, vga_memory_bytes> pixels{};
    std::array<uint8_t, 768> dac{};
} drawn;

bool pointer_moved() {
    if (!drawn.valid) return true;
    bool pointer = mouse_pointer_visible();
    if (pointer != drawn.pointer) return true;
    return pointer &&
           (mouse_pointer_x() != drawn.pointer_x || mouse_pointer_y() != drawn.pointer_y);
}

bool drawn_differs() {
    if (pointer_moved() || drawn.display_on != vga_display_on()) return true;
    return std::memcmp(drawn.pixels.data(), vga_memory(), vga_memory_bytes) != 0 ||
           std::memcmp(drawn.dac.data(), vga_dac(), drawn.dac.size()) != 0;
}

// From the latched frame, which is what was just presented.
void remember_drawn() {
    drawn.valid = core::current_mode() == mode_vga_256;
    if (!drawn.valid) return;
    drawn.display_on = core::shown_display_on();
    drawn.pointer = mouse_pointer_visible();
    drawn.pointer_x = mouse_pointer_x();
    drawn.pointer_y = mouse_pointer_y();
    std::memcpy(drawn.pixels.data(), core::shown_pixels(), vga_memory_bytes);
    std::memcpy(drawn.dac.data(), core::shown_dac(), drawn.dac.size());
}

void note_first_picture() {
    RunFigures& f = figures();
    if (f.first_picture_cycles || core::current_mode() != mode_vga_256) return;
    if (!core::shown_display_on()) return;
    const uint8_t* px = core::shown_pixels();
    if (std::all_of(px, px + vga_memory_bytes, [](uint8_t p) { return p == 0; })) return;
    f.first_picture_cycles = real_cycles() - f.start_real;
    timespec wall{};
    clock_gettime(CLOCK_REALTIME, &wall);
    f.first_picture_wall_ns = uint64_t(wall.tv_sec) * 1000000000u + uint64_t(wall.tv_nsec);
}

// Where a screenshot went, as a player would find it on the screen: the home folder as ~.
std::string shot_place(std::string folder, const std::string& name) {
    const char* home = std::getenv("HOME");
    size_t n = home ? std::strlen(home) : 0;
    if (n > 1 && folder.compare(0, n, home) == 0 && (folder.size() == n || folder[n] == '/'))
        folder = "~" + folder.substr(n);
    return folder + (folder.empty() || folder.back() != '/' ? "/" : "") + name;
}

void note_gap(uint64_t now) {
    RunFigures& f = figures();
    if (f.last_present_cycles) {
        uint64_t gap = now - f.last_present_cycles;
        f.shortest_gap = std::min(f.shortest_gap, gap);
        f.longest_gap = std::max(f.longest_gap, gap);
    }
    f.last_present_cycles = now;
}

// The window's size on the server where it is not SDL's (0 x 0 when it is): a fullscreen
// asked for on an X server without a window manager leaves the window as it was, while
// SDL takes it for the desktop's size; the picture keeps the window's own scale.
int server_w = 0, server_h = 0;

void check_server_size() {
    int w = 0, h = 0, sdl_w = 0, sdl_h = 0;
    SDL_GetWindowSize(window, &sdl_w, &sdl_h);
    bool full = SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (!full || !window_size_on_server(window, w, h) || (w == sdl_w && h == sdl_h)) w = h = 0;
    if (w == server_w && h == server_h) return;
    server_w = w;
    server_h = h;
    int out_w = 0, out_h = 0;
    SDL_GetWindowSizeInPixels(window, &out_w, &out_h);
    if (w && sdl_w > 0 && sdl_h > 0)
        renderer.set_output_size(int(int64_t(w) * out_w / sdl_w), int(int64_t(h) * out_h / sdl_h));
    else
        renderer.set_output_size(0, 0);
    dirty = true;
}

bool fullscreen() {
    return SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
}

// With the display's vsync, frames go to it at most one a refresh, each at its moment
// (frame_pacer.h); a frame drawn before its moment waits for it.
FramePacer pacer;
bool paced = false;
bool by_retraces = true; // the game's frames, drawn for its retraces; else as they come
bool frame_waiting = false;
bool vsync_said = false;

// The display's refresh period. A display of 59.94 Hz says 60: the period is taken a
// thousandth longer, so that where the refreshes' times are not known frames never come
// faster than the refreshes.
uint64_t refresh_period() {
    SDL_DisplayMode mode;
    int display = SDL_GetWindowDisplayIndex(window);
    if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0 || mode.refresh_rate <= 0)
        return 0;
    return uint64_t(pit_input_hz) * 1001 / (uint64_t(mode.refresh_rate) * 1000);
}

void start_pacing() {
    paced = renderer.vsync();
    frame_waiting = false;
    pacer = FramePacer{};
    pacer.set_period(refresh_period());
    // SDL's drivers that draw nowhere (asked for by name) have no display to tear.
    const char* driver = SDL_GetCurrentVideoDriver();
    bool drawn_nowhere = driver && (std::strcmp(driver, "offscreen") == 0 ||
                                    std::strcmp(driver, "dummy") == 0);
    if (window_settings().vsync && !paced && !vsync_said && !drawn_nowhere) {
        vsync_said = true;
        core::terminal_message("snarlwyrm: no vertical sync here: frames are shown as drawn\n");
    }
}

// Whether the frame drawn may go to the display now: else it waits for its moment. The
// game's frames are drawn for its retraces (the one that began this period, and the next);
// a recording's go as they come, where a refresh has none yet.
bool moment_has_come() {
    if (!paced) return true;
    uint64_t now = real_cycles();
    if (!by_retraces) return pacer.refresh_free(now);
    if (frame_waiting) return false; // it goes at its moment, the newest frame then
    // The display's last refresh, asked at most twice a refresh.
    static uint64_t asked_at = 0;
    if (now - asked_at >= pacer.period() / 2) {
        asked_at = now;
        uint64_t ns = 0, count = 0;
        if (last_refresh(window, ns, count)) pacer.refresh_seen(real_cycles_of_steady(ns));
    }
    uint64_t retrace = core::retrace_index_at(host::clock_cycles());
    uint64_t at = pacer.present_at(now, real_time_of(core::retrace_start_cycles(retrace)),
                                   real_time_of(core::retrace_start_cycles(retrace + 1)));
    if (at <= now) return true;
    frame_waiting = true;
    return false;
}

// To the display; `newest` is the frame drawn last (else the one shown, again).
void hand_over(const core::Picture& p, bool newest) {
    uint64_t start = real_cycles();
    renderer.present(p.rgb.data(), p.width, p.height);
    uint64_t end = real_cycles();
    if (!paced) return;
    if (newest) frame_waiting = false;
    uint64_t retrace = core::retrace_index_at(host::clock_cycles());
    pacer.presented(start, end,
                    by_retraces ? real_time_of(core::retrace_start_cycles(retrace)) : start);
}

// The note over the picture as it should be now.
void take_note() {
    renderer.set_note(note_over_picture(fullscreen()), draw_note);
}
bool note_changed() {
    return renderer.note() != note_over_picture(fullscreen());
}

void show(uint64_t period) {
    check_server_size();
    if (dirty) renderer.redraw_all();
    take_note();
    hand_over(picture, true);
    note_gap(real_cycles());
    std::swap(picture, shown);
    dirty = false;
    presented_in_period = period;
    remember_drawn();
    note_first_picture();
}

// The picture shown last, again: the window was uncovered, or the note over it changed.
void show_again() {
    if (!window || shown.rgb.empty()) return;
    if (dirty) renderer.redraw_all();
    take_note();
    hand_over(shown, false);
    dirty = false;
}

// The window's size before fullscreen, to go back to.
int windowed_w = 0, windowed_h = 0;

struct MouseApplied {
    bool relative = false;
    bool cursor_hidden = false;
} applied;

// About three times the picture, or the largest whole multiple that fits the desktop.
void default_size(int& w, int& h) {
    int scale = 3;
    SDL_Rect usable;
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0) {
        while (scale > 1 && (320 * scale > usable.w || 240 * scale > usable.h))
            --scale;
    }
    w = 320 * scale;
    h = 240 * scale;
}

bool display_is_real() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver) return false;
    if (std::strcmp(driver, "offscreen") != 0 && std::strcmp(driver, "dummy") != 0) return true;
    // SDL falls back to these quietly; they count only when asked for by name.
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    return asked && SDL_strcasecmp(asked, driver) == 0;
}

void note_timer_rate() {
    RunFigures& f = figures();
    if (timer_divisor() == 65536) return; // the BIOS rate: not the game's clock
    uint64_t retrace = vga_retrace_count();
    // On the real clock, less the time the machine stood still: the rates it kept.
    uint64_t real = real_cycles() - f.still_cycles;
    if (!f.fast_seen) {
        f.fast_seen = true;
        f.fast_first_retrace = retrace;
        f.fast_first_ticks = timer_ticks_delivered();
        f.fast_first_real = real;
    }
    f.fast_last_retrace = retrace;
    f.fast_last_ticks = timer_ticks_delivered();
    f.fast_last_real = real;
}

} // namespace

bool start_video() {
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // The click that gives the window its focus is the player's too (input.cpp).
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        core::terminal_message("snarlwyrm: no display to open a window on (%s)\n", SDL_GetError());
        return false;
    }
    if (!display_is_real()) {
        core::terminal_message("snarlwyrm: no display to open a window on (SDL offers only its "
                               "\"%s\" driver; set DISPLAY or WAYLAND_DISPLAY)\n",
                               SDL_GetCurrentVideoDriver());
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    take_motion_as_it_comes();
    start_settings();
    start_pads();
    return true;
}

void open_window() {
    if (window) return;
    int w, h;
    default_size(w, h);
    const front::Settings& settings = window_settings();
    if (settings.window_width > 0) {
        w = settings.window_width;
        h = settings.window_height;
    }
    window = SDL_CreateWindow(window_title(waiting()).c_str(), SDL_WINDOWPOS_CENTERED,
                              SDL_WINDOWPOS_CENTERED, w, h,
                              SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window || !renderer.create(window, settings.vsync)) {
        core::terminal_message("snarlwyrm: cannot open the window (%s)\n", SDL_GetError());
        if (window) SDL_DestroyWindow(window);
        window = nullptr;
        throw ProgramExit{1};
    }
    SDL_SetWindowMinimumSize(window, 320, 240);
    renderer.set_scale(settings.scale);
    start_pacing();
    set_window_icon(window);
    opened_once = true;
    dirty = true;
    applied = MouseApplied{};
    capture().set_focus((SDL_GetWindowFlags(window) & SDL_WINDOW_INPUT_FOCUS) != 0);
    SDL_StartTextInput();
    apply_mouse(capture(), false);
    if (settings.fullscreen) toggle_fullscreen();
}

void close_window() {
    if (!window) return;
    SDL_SetRelativeMouseMode(SDL_FALSE);
    SDL_ShowCursor(SDL_ENABLE);
    SDL_StopTextInput();
    stop_pads();
    renderer.destroy();
    SDL_DestroyWindow(window);
    window = nullptr;
}

bool window_is_open() {
    return window != nullptr;
}
bool window_was_opened() {
    return opened_once;
}
SDL_Window* window_handle() {
    return window;
}
void invalidate_window() {
    dirty = true;
}

void present_frame() {
    if (!window) return;
    uint64_t now = real_cycles();
    uint64_t ending = core::retrace_index_at(host::clock_cycles());
    if (ending > 0) --ending;
    // The period that ends here has had its frame; anything drawn since waits for the
    // game's next sleep.
    if (presented_in_period == ending) return;
    // Mode 0x13 is cheaper to compare before it is drawn; the text modes blink.
    bool graphics = core::current_mode() == mode_vga_256;
    if (graphics && !dirty && !drawn_differs()) {
        ++figures().frames_unchanged;
        if (note_changed() && moment_has_come()) show_again();
        latency().shown(now);
        return;
    }
    core::render(picture, core::blink_phase());
    if (!dirty && picture.width == shown.width && picture.height == shown.height &&
        picture.rgb == shown.rgb) {
        ++figures().frames_unchanged;
        if (note_changed() && moment_has_come()) show_again();
    } else {
        if (!moment_has_come()) return;
        show(ending);
        ++figures().frames_presented;
    }
    latency().shown(now);
}

void present_if_drawn(bool frame_wait) {
    if (!window || core::current_mode() != mode_vga_256) return;
    uint64_t now = real_cycles();
    uint64_t period = core::retrace_index_at(host::clock_cycles());
    if (presented_in_period == period) return;
    if (dirty || (frame_wait ? drawn_differs() : pointer_moved())) {
        if (!moment_has_come()) return;
        core::latch_shown_frame();
        core::render(picture, core::blink_phase());
        show(period);
        ++figures().frames_presented;
        ++figures().frames_presented_at_once;
    }
    latency().shown(now);
}

uint64_t present_waiting_frame() {
    if (!frame_waiting || !window) return UINT64_MAX;
    uint64_t retrace = core::retrace_index_at(host::clock_cycles());
    uint64_t now = real_cycles();
    uint64_t at = pacer.present_at(now, real_time_of(core::retrace_start_cycles(retrace)),
                                   real_time_of(core::retrace_start_cycles(retrace + 1)));
    if (at > now) return at;
    // The newest frame there is: the game sleeps, its picture drawn.
    if (core::current_mode() == mode_vga_256) core::latch_shown_frame();
    core::render(picture, core::blink_phase());
    show(retrace);
    ++figures().frames_presented;
    latency().shown(now);
    return UINT64_MAX;
}

void pace_frames_by_retraces(bool on) {
    by_retraces = on;
}

const char* pacing_state() {
    return !paced ? "none" : pacer.phase_known() ? "refreshes" : "periods";
}

bool window_minimised() {
    return window && (SDL_GetWindowFlags(window) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_HIDDEN));
}

void redraw_if_needed() {
    if (!window || shown.rgb.empty()) return;
    check_server_size();
    if (dirty || note_changed()) show_again();
}


void window_event(const SDL_WindowEvent& event) {
    switch (event.event) {
    case SDL_WINDOWEVENT_DISPLAY_CHANGED: // another display, another rate
        if (window) pacer.set_period(refresh_period());
        dirty = true;
        break;
    case SDL_WINDOWEVENT_EXPOSED:
    case SDL_WINDOWEVENT_SIZE_CHANGED:
    case SDL_WINDOWEVENT_RESTORED:
    case SDL_WINDOWEVENT_MAXIMIZED:
        dirty = true;
        break;
    default:
        break;
    }
}

void toggle_fullscreen() {
    if (!window) return;
    bool full = SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    if (!full) {
        SDL_GetWindowSize(window, &windowed_w, &windowed_h);
        SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    } else {
        SDL_SetWindowFullscreen(window, 0);
        // A window manager gives the window its size back; on a bare X server nobody
        // does, and SDL goes on taking the desktop's size for the window's, drawing the
        // picture for it. Setting the size makes SDL read the window afresh.
        if (windowed_w > 0 && windowed_h > 0) SDL_SetWindowSize(window, windowed_w, windowed_h);
    }
    check_server_size();
    dirty = true;
}

// Window positions are in points; the picture is placed in real pixels.
WindowScale window_scale() {
    WindowScale s;
    SDL_GetWindowSize(window, &s.window_w, &s.window_h);
    SDL_GetWindowSizeInPixels(window, &s.out_w, &s.out_h);
    if (server_w > 0 && s.window_w > 0 && s.window_h > 0) {
        s.out_w = int(int64_t(server_w) * s.out_w / s.window_w);
        s.out_h = int(int64_t(server_h) * s.out_h / s.window_h);
        s.window_w = server_w;
        s.window_h = server_h;
    }
    // The mouse is on the picture of mode 0x13 wherever the text screens would lie.
    s.picture = picture_place(window_settings().scale, vga_width, vga_height,
                              {0, 0, s.out_w, s.out_h});
    return s;
}

void picture_size(double& width, double& height) {
    width = height = 0;
    if (!window) return;
    WindowScale s = window_scale();
    Rect r = picture_in(s);
    width = s.out_w > 0 ? double(r.w) * s.window_w / s.out_w : 0;
    height = s.out_h > 0 ? double(r.h) * s.window_h / s.out_h : 0;
}

ScreenPoint screen_point_at(int window_x, int window_y, bool& over) {
    over = false;
    if (!window) return {};
    return screen_point_in(window_scale(), window_x, window_y, over);
}

void place_pointer_if_due() {
    if (!window) return;
    ScreenPoint p;
    if (!capture().take_pointer_place(mouse_pointer_visible(), p.x, p.y)) return;
    int x, y;
    if (!window_point_of(window_scale(), p, x, y)) return;
    // Motion that was on its way is older than the driver's placing: it is dropped, or
    // it would carry the driver's pointer back to where the hand was.
    SDL_PumpEvents();
    SDL_FlushEvent(SDL_MOUSEMOTION);
    SDL_WarpMouseInWindow(window, x, y);
}

void apply_mouse(const MouseCapture& capture, bool pointer_over_picture) {
    if (!window) return;
    bool relative = capture.captured();
    if (relative != applied.relative) {
        SDL_SetRelativeMouseMode(relative ? SDL_TRUE : SDL_FALSE);
        // Whatever moved while the mouse was free is not the player's aim.
        if (relative) {
            SDL_GetRelativeMouseState(nullptr, nullptr);
            input_path().motion_dropped();
        }
        applied.relative = relative;
    }
    // Over the picture the driver draws its own pointer; two would be one too many.
    bool hide = relative || (capture.absolute_motion_counts() && pointer_over_picture &&
                             mouse_pointer_visible());
    if (hide != applied.cursor_hidden) {
        SDL_ShowCursor(hide ? SDL_DISABLE : SDL_ENABLE);
        applied.cursor_hidden = hide;
    }
}

bool inside_window(int window_x, int window_y) {
    if (!window) return false;
    int w, h;
    SDL_GetWindowSize(window, &w, &h);
    return window_x >= 0 && window_y >= 0 && window_x < w && window_y < h;
}

void take_input_focus() {
    if (window) SDL_SetWindowInputFocus(window);
}

void save_screenshot() {
    std::string name = core::save_numbered_shot();
    const char* why = name.empty() ? std::strerror(errno) : "";
    const std::string folder = core::shot_folder();
    if (name.empty()) {
        core::terminal_message("snarlwyrm: cannot save a screenshot in %s (%s)\n", folder.c_str(),
                               why);
        return;
    }
    core::terminal_message("snarlwyrm: screenshot saved as %s/%s\n", folder.c_str(), name.c_str());
    note_moment(front::Note::screenshot, front::screenshot_note(shot_place(folder, name)));
}

RunFigures& figures() {
    static RunFigures f;
    return f;
}

InputLatency& latency() {
    static InputLatency l;
    return l;
}

void window_at_retrace() {
    note_timer_rate();
    present_frame();
    if (window) show_waiting_in_title(window);
}

void window_mode_set() {
    if (!window_is_open()) {
        open_window();
        core::set_terminal_echo(false);
    }
    invalidate_window();
    drawn.valid = false;
}

} // namespace machine::sdl
