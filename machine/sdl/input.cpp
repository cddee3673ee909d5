// Keyboard, mouse and window events into the machine: keys as the BIOS delivers them,
// the mouse as mickeys in play and as the pointer's place in the menu, the close button
// as the end of the program. Events wait at the gate (input_gate.h) until the game next
// looks at its input after one of its waits, and are recorded as they go in.
#include "machine/core/core.h"
#include "machine/core/cp437.h"
#include "machine/core/input_event.h"
#include "machine/host.h"
#include "machine/keyboard.h"
#include "machine/sdl/backend.h"
#include "machine/sdl/input_gate.h"
#include "machine/sdl/window_host.h"
#include "machine/timer.h"

namespace machine::sdl {
namespace {

using core::InputKind;

MouseCapture mouse_capture;
InputGate gate;
bool close_requested = false;
bool pointer_over_picture = false;

uint64_t last_pump = 0;
bool pumped_once = false;
constexpr uint64_t pump_interval = pit_input_hz / 1000;

// When the events being handled arrived, as far as we can tell: those that wake an
// event wait came then; those found by a look at the queue came at the earliest just
// after the look before (taking the earliest, the latency measured is never less than
// the player's).
uint64_t arrival = 0;

void to_game(InputKind kind, int a = 0, int b = 0) {
    gate.queue({0, kind, a, b});
    latency().arrived(arrival, real_cycles());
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
    if (steering_key(key, true)) return;
    switch (code) {
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        to_game(InputKind::key, key_enter);
        break;
    case SDLK_ESCAPE:
        to_game(InputKind::key, key_esc);
        break;
    case SDLK_BACKSPACE:
        to_game(InputKind::key, key_backspace);
        break;
    case SDLK_TAB:
        to_game(InputKind::key, key_tab);
        break;
    case SDLK_UP:
        to_game(InputKind::extended_key, scan_up);
        break;
    case SDLK_DOWN:
        to_game(InputKind::extended_key, scan_down);
        break;
    case SDLK_LEFT:
        to_game(InputKind::extended_key, scan_left);
        break;
    case SDLK_RIGHT:
        to_game(InputKind::extended_key, scan_right);
        break;
    default:
        return; // printable keys arrive as text
    }
    mouse_capture.key_pressed();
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
        if (byte > 0 && !text_taken(uint8_t(byte))) {
            to_game(InputKind::key, byte);
            mouse_capture.key_pressed();
        }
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
        if (lifted & (1u << b)) gate.lift(b);
    }
}

void relative_motion(const SDL_MouseMotionEvent& motion) {
    int mx = 0, my = 0;
    scale_motion(motion.xrel, motion.yrel, mx, my);
    if (mx || my) to_game(InputKind::motion, mx, my);
}

// Relative motion is taken as SDL makes it, before its queue: a fast mouse (or a burst of
// motion while the game is busy) gives more events than SDL's queue holds, and those
// that do not fit would be lost. What the game sees at its next look is the same, since
// everything between two looks enters at once.
int SDLCALL take_motion_early(void*, SDL_Event* event) {
    if (event->type != SDL_MOUSEMOTION || event->motion.which == SDL_TOUCH_MOUSEID) return 1;
    if (!mouse_capture.relative_motion_counts()) return 1;
    relative_motion(event->motion);
    return 0;
}

// Lets a batch into the devices and into the recording. Motions in a row are recorded
// as one where their sum leaves the driver where they did (no range reached on the way,
// no fraction lost), and pointer places in a row as the last: a replay gives the game
// the same positions at every look.
void let_in(const std::vector<core::InputEvent>& batch) {
    for (size_t i = 0; i < batch.size();) {
        const core::InputEvent& e = batch[i];
        size_t j = i;
        if (e.kind == InputKind::motion) {
            core::MouseMotionState before = core::mouse_motion_state();
            core::InputEvent sum = e;
            sum.a = sum.b = 0;
            for (; j < batch.size() && batch[j].kind == InputKind::motion; ++j) {
                core::deliver(batch[j]);
                sum.a += batch[j].a;
                sum.b += batch[j].b;
            }
            if (j - i > 1 &&
                core::mouse_motion_from(before, sum.a, sum.b) == core::mouse_motion_state()) {
                record(sum);
            } else {
                for (size_t k = i; k < j; ++k)
                    record(batch[k]);
            }
        } else if (e.kind == InputKind::move) {
            for (; j < batch.size() && batch[j].kind == InputKind::move; ++j)
                core::deliver(batch[j]);
            record(batch[j - 1]);
        } else {
            core::deliver(e);
            record(e);
            ++j;
        }
        i = j;
    }
    record_flush();
}

} // namespace

MouseCapture& capture() {
    return mouse_capture;
}
void take_motion_as_it_comes() {
    SDL_SetEventFilter(take_motion_early, nullptr);
}
void sync_mouse() {
    apply_mouse(mouse_capture, pointer_over_picture);
}

bool machine_away() {
    return window_is_open() &&
           (window_minimised() || !mouse_capture.focused() || mouse_capture.waiting_for_click());
}
bool close_seen() {
    return close_requested;
}
bool input_waiting() {
    return gate.waiting();
}
uint64_t next_release_due() {
    return gate.next_due();
}
void time_moved() {
    gate.time_moved();
}

void handle_event(const SDL_Event& event) {
    switch (event.type) {
    case SDL_QUIT:
        if (!close_requested) to_game(InputKind::quit);
        close_requested = true;
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
            if (!close_requested) to_game(InputKind::quit);
            close_requested = true;
        } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
            focus_changed(true);
        } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            focus_changed(false);
        } else if (event.window.event == SDL_WINDOWEVENT_LEAVE) {
            pointer_over_picture = false;
        }
        window_event(event.window);
        break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
        invalidate_window();
        break;
    case SDL_KEYDOWN:
        if (mouse_capture.keys_count()) key_down(event.key);
        break;
    case SDL_KEYUP:
        if (mouse_capture.keys_count()) steering_key(event.key, false);
        break;
    case SDL_TEXTINPUT:
        if (mouse_capture.keys_count()) text_typed(event.text.text);
        break;
    case SDL_MOUSEMOTION:
        if (event.motion.which == SDL_TOUCH_MOUSEID) break;
        if (mouse_capture.relative_motion_counts()) {
            relative_motion(event.motion);
        } else if (mouse_capture.absolute_motion_counts()) {
            ScreenPoint p = screen_point_at(event.motion.x, event.motion.y, pointer_over_picture);
            to_game(InputKind::move, p.x, p.y);
            mouse_capture.pointer_moved();
            pointer_moved_by_hand();
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        int b = button_index(event.button.button);
        if (b < 0 || event.button.which == SDL_TOUCH_MOUSEID) break;
        bool down = event.type == SDL_MOUSEBUTTONDOWN;
        // The player's press in the window comes with its focus, however late SDL says so.
        if (down && !mouse_capture.focused() && inside_window(event.button.x, event.button.y)) {
            take_input_focus();
            focus_changed(true);
        }
        if (down && mouse_capture.absolute_motion_counts()) { // a click without motion first
            ScreenPoint p = screen_point_at(event.button.x, event.button.y, pointer_over_picture);
            to_game(InputKind::move, p.x, p.y);
            mouse_capture.pointer_moved();
            pointer_moved_by_hand();
            if (b == 0) left_pressed_at(p.x);
        }
        if (mouse_capture.button(b, down)) to_game(down ? InputKind::press : InputKind::release, b);
        break;
    }
    case SDL_CONTROLLERDEVICEADDED:
    case SDL_CONTROLLERDEVICEREMOVED:
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP:
    case SDL_CONTROLLERAXISMOTION:
        pad_event(event);
        break;
    default:
        break;
    }
    sync_mouse();
}

void game_key(uint8_t value, bool extended) {
    to_game(extended ? InputKind::extended_key : InputKind::key, value);
    mouse_capture.key_pressed();
}

void game_button(int button, bool down) {
    if (mouse_capture.button(button, down))
        to_game(down ? InputKind::press : InputKind::release, button);
}

void game_pointer_to(int x, int y) {
    if (!mouse_capture.absolute_motion_counts()) return;
    to_game(InputKind::move, x, y);
    // The system pointer goes there too, so that the two never disagree.
    mouse_capture.pointer_placed(x, y);
}

void game_motion(int mickeys_x, int mickeys_y) {
    if (mouse_capture.relative_motion_counts()) to_game(InputKind::motion, mickeys_x, mickeys_y);
}

void pump_events(bool now_or_never) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    if (mouse_capture.play() && mouse_capture.paused() != core::frames_idle()) {
        mouse_capture.set_paused(core::frames_idle());
        sync_mouse();
    }
    // A millisecond's delay between two looks at the queue is not felt.
    uint64_t now = real_cycles();
    if (!now_or_never && pumped_once && now - last_pump < pump_interval) return;
    arrival = pumped_once ? last_pump : now;
    pumped_once = true;
    last_pump = now;
    virtual_pad_tick();
    SDL_Event event;
    while (SDL_PollEvent(&event))
        handle_event(event);
    steer();
    speed_note_tick();
}

void events_pumped() {
    pumped_once = true;
    last_pump = arrival = real_cycles();
}

void WindowHost::poll_input() {
    if (gate.open()) {
        // The last look before input is let in: nothing that came before it waits longer.
        pump_events(true);
        std::vector<core::InputEvent> batch;
        gate.take(clock_cycles(), batch);
        if (!batch.empty()) let_in(batch);
    }
    place_pointer_if_due();
    latency().asked();
}

void WindowHost::mouse_mode_changed(bool relative) {
    capture().set_play(relative);
    sync_mouse();
}

void WindowHost::mouse_position_set(int screen_x, int screen_y) {
    capture().pointer_placed(screen_x, screen_y);
    // Where the hand had moved before the driver placed its pointer is no longer news.
    gate.drop(core::InputKind::move);
}

} // namespace machine::sdl
