// Keyboard, mouse and window events into the machine: keys as the BIOS delivers them,
// the mouse as mickeys in play and as the pointer's place in the menu, the close button
// as the end of the program.
#include "machine/core/core.h"
#include "machine/core/cp437.h"
#include "machine/host.h"
#include "machine/keyboard.h"
#include "machine/sdl/backend.h"
#include "machine/timer.h"

namespace machine::sdl {
namespace {

MouseCapture mouse_capture;
uint64_t last_pump = 0;
bool pumped_once = false;
constexpr uint64_t pump_interval = pit_input_hz / 1000;

// A click is seen as held for at least this long, however quickly the button came up:
// the game looks at the buttons between other work (the menu zone by zone, play once a
// step), as a player's finger is never faster than that on a real mouse.
constexpr uint64_t shortest_click_cycles = pit_input_hz * 40 / 1000;
uint64_t pressed_at[2] = {0, 0};
bool release_waiting[2] = {false, false};

// When the events being handled arrived, as far as we can tell: those that wake an
// event wait came then; those found by a look at the queue came at the earliest just
// after the look before (taking the earliest, the latency measured is never less than
// the player's).
uint64_t arrival = 0;

void arrived() {
    latency().arrived(arrival, host::clock_cycles());
}

void release_held_clicks(uint64_t now) {
    for (int b = 0; b < 2; ++b) {
        if (release_waiting[b] && now - pressed_at[b] >= shortest_click_cycles) {
            release_waiting[b] = false;
            core::mouse_button(b, false);
            arrived();
        }
    }
}

void button_to_game(int b, bool down) {
    if (down) {
        pressed_at[b] = host::clock_cycles();
        release_waiting[b] = false;
        core::mouse_button(b, true);
        arrived();
    } else if (host::clock_cycles() - pressed_at[b] < shortest_click_cycles) {
        release_waiting[b] = true;
    } else {
        core::mouse_button(b, false);
        arrived();
    }
}
bool pointer_over_picture = false;

// Extended keys come as 0 and then the scan code.
constexpr uint8_t scan_up = 72, scan_down = 80, scan_left = 75, scan_right = 77;

void push_key(uint8_t byte) {
    core::keyboard_push(byte, 0);
    arrived();
}

void push_extended(uint8_t scan) {
    core::keyboard_push(0, scan);
    arrived();
}

void key_down(const SDL_KeyboardEvent& key) {
    SDL_Keycode code = key.keysym.sym;
    bool enter = code == SDLK_RETURN || code == SDLK_KP_ENTER;
    if (enter && (key.keysym.mod & KMOD_ALT)) {
        if (!key.repeat) toggle_fullscreen();
        return;
    }
    if (code == SDLK_F12) { // the window's, not the game's
        if (!key.repeat) save_screenshot();
        return;
    }
    switch (code) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        push_key(13);
        break;
    case SDLK_ESCAPE:
        push_key(27);
        break;
    case SDLK_BACKSPACE:
        push_key(8);
        break;
    case SDLK_TAB:
        push_key(9);
        break;
    case SDLK_UP:
        push_extended(scan_up);
        break;
    case SDLK_DOWN:
        push_extended(scan_down);
        break;
    case SDLK_LEFT:
        push_extended(scan_left);
        break;
    case SDLK_RIGHT:
        push_extended(scan_right);
        break;
    default:
        break; // printable keys arrive as text
    }
}

// Typed text is UTF-8; each character becomes its code page 437 byte, when it has one.
void text_typed(const char* text) {
    const auto* p = reinterpret_cast<const unsigned char*>(text);
    while (*p) {
        uint32_t u = *p;
        int extra = u < 0x80 ? 0 : u < 0xE0 ? 1 : u < 0xF0 ? 2 : 3;
        u &= extra == 0 ? 0x7F : extra == 1 ? 0x1F : extra == 2 ? 0x0F : 0x07;
        ++p;
        for (int i = 0; i < extra && (*p & 0xC0) == 0x80; ++i)
            u = u << 6 | (*p++ & 0x3F);
        int byte = core::cp437_from_unicode(u);
        if (byte > 0) push_key(uint8_t(byte));
    }
}

int button_index(uint8_t sdl_button) {
    if (sdl_button == SDL_BUTTON_LEFT) return 0;
    if (sdl_button == SDL_BUTTON_RIGHT) return 1;
    return -1;
}

void focus_changed(bool focused) {
    unsigned lifted = mouse_capture.set_focus(focused);
    for (int b = 0; b < 2; ++b) {
        if (lifted & (1u << b)) {
            release_waiting[b] = false;
            core::mouse_button(b, false);
        }
    }
}

} // namespace

MouseCapture& capture() {
    return mouse_capture;
}
void sync_mouse() {
    apply_mouse(mouse_capture, pointer_over_picture);
}

void handle_event(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT:
        core::request_close();
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE)
            core::request_close();
        else if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED)
            focus_changed(true);
        else if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST)
            focus_changed(false);
        else if (event.window.event == SDL_WINDOWEVENT_LEAVE)
            pointer_over_picture = false;
        window_event(event.window);
        break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
        invalidate_window();
        break;
    case SDL_KEYDOWN:
        if (mouse_capture.keys_count()) key_down(event.key);
        break;
    case SDL_TEXTINPUT:
        if (mouse_capture.keys_count()) text_typed(event.text.text);
        break;
    case SDL_MOUSEMOTION:
        if (event.motion.which == SDL_TOUCH_MOUSEID) break;
        if (mouse_capture.relative_motion_counts()) {
            if (event.motion.xrel || event.motion.yrel) {
                core::mouse_relative(event.motion.xrel, event.motion.yrel);
                arrived();
            }
        } else if (mouse_capture.absolute_motion_counts()) {
            ScreenPoint p = screen_point_at(event.motion.x, event.motion.y, pointer_over_picture);
            core::mouse_absolute(p.x, p.y);
            mouse_capture.pointer_moved();
            arrived();
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        int b = button_index(event.button.button);
        if (b < 0 || event.button.which == SDL_TOUCH_MOUSEID) break;
        bool down = event.type == SDL_MOUSEBUTTONDOWN;
        if (down && mouse_capture.absolute_motion_counts()) { // a click without motion first
            ScreenPoint p = screen_point_at(event.button.x, event.button.y, pointer_over_picture);
            core::mouse_absolute(p.x, p.y);
            mouse_capture.pointer_moved();
        }
        if (mouse_capture.button(b, down)) button_to_game(b, down);
        break;
    }
    default:
        break;
    }
    sync_mouse();
}

void pump_events() {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    uint64_t now = host::clock_cycles();
    release_held_clicks(now);
    if (mouse_capture.play() && mouse_capture.paused() != core::frames_idle()) {
        mouse_capture.set_paused(core::frames_idle());
        sync_mouse();
    }
    // A game polling the mouse in a tight loop would otherwise ask the display server
    // for news thousands of times a millisecond; a millisecond's delay is not felt.
    if (pumped_once && now - last_pump < pump_interval) return;
    arrival = pumped_once ? last_pump : now;
    pumped_once = true;
    last_pump = now;
    SDL_Event event;
    while (SDL_PollEvent(&event))
        handle_event(event);
}

void events_pumped() {
    pumped_once = true;
    last_pump = arrival = host::clock_cycles();
}

} // namespace machine::sdl

namespace machine::host {

void poll_input() {
    sdl::pump_events();
    sdl::place_pointer_if_due();
    sdl::latency().asked();
}

void mouse_mode_changed(bool relative) {
    sdl::capture().set_play(relative);
    sdl::sync_mouse();
}

void mouse_position_set(int screen_x, int screen_y) {
    sdl::capture().pointer_placed(screen_x, screen_y);
}

} // namespace machine::host
