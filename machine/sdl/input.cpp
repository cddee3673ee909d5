// Keyboard, mouse, pad and window events into the machine: SDL's events handed to the
// one input path (machine/front/input_path.h), which turns them into the PC's mouse and
// keys and holds them at its gate until the game next looks at its input after one of
// its waits; they are recorded as they go in. The close button is the end of the program.
#include <SDL.h>

#include "machine/core/core.h"
#include "machine/core/cp437.h"
#include "machine/core/input_event.h"
#include "machine/core/text.h"
#include "machine/front/input_path.h"
#include "machine/host.h"
#include "machine/keyboard.h"
#include "machine/sdl/clock.h"
#include "machine/sdl/input.h"
#include "machine/sdl/pads.h"
#include "machine/sdl/recording.h"
#include "machine/sdl/run_figures.h"
#include "machine/sdl/window.h"
#include "machine/timer.h"

namespace machine::sdl {
namespace {

using core::InputKind;

front::InputPath path;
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

void input_queued() {
    latency().arrived(arrival, real_cycles());
}

// The keys that steer or click somewhere, by SDL's name for them.
bool steering_key_of(SDL_Keycode code, front::SteeringKey& k) {
    switch (code) {
    case SDLK_UP:
        k = front::SteeringKey::up;
        return true;
    case SDLK_DOWN:
        k = front::SteeringKey::down;
        return true;
    case SDLK_LEFT:
        k = front::SteeringKey::left;
        return true;
    case SDLK_RIGHT:
        k = front::SteeringKey::right;
        return true;
    case SDLK_SPACE:
        k = front::SteeringKey::space;
        return true;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        k = front::SteeringKey::enter;
        return true;
    case SDLK_p:
    case SDLK_PAUSE:
        k = front::SteeringKey::pause;
        return true;
    default:
        return false;
    }
}

void key_event(const SDL_KeyboardEvent& key, bool down) {
    SDL_Keycode code = key.keysym.sym;
    bool enter = code == SDLK_RETURN || code == SDLK_KP_ENTER;
    if (down && enter && (key.keysym.mod & KMOD_ALT)) {
        if (!key.repeat) toggle_fullscreen();
        return;
    }
    if (code == SDLK_F12) { // the window's, not the game's
        if (down && !key.repeat) save_screenshot();
        return;
    }
    front::SteeringKey k;
    if (steering_key_of(code, k)) {
        // P where it is no pause types its letter, which comes as text.
        path.steering_key(k, down, key.repeat != 0);
        return;
    }
    if (!down) return;
    switch (code) {
    case SDLK_ESCAPE:
        path.typed(key_esc);
        break;
    case SDLK_BACKSPACE:
        path.typed(key_backspace);
        break;
    case SDLK_TAB:
        path.typed(key_tab);
        break;
    default:
        break; // printable keys arrive as text
    }
}

// Typed text is UTF-8; each character becomes its code page 437 byte, when it has one.
// Space is its key's (key_event), and `[` and `]` change the mouse's speed where they do.
void text_typed(std::string_view text) {
    for (size_t i = 0; i < text.size();) {
        int32_t u = core::next_code_point(text, i);
        int byte = u < 0 ? -1 : core::cp437_from_unicode(uint32_t(u));
        if (byte <= 0 || byte == ' ') continue;
        if (path.mouse_speed_key(uint8_t(byte)))
            mouse_speed_changed(path.mouse_speed());
        else
            path.typed(uint8_t(byte));
    }
}

int button_index(uint8_t sdl_button) {
    if (sdl_button == SDL_BUTTON_LEFT) return 0;
    if (sdl_button == SDL_BUTTON_RIGHT) return 1;
    return -1;
}

void relative_motion(const SDL_MouseMotionEvent& motion) {
    double w = 0, h = 0;
    picture_size(w, h);
    path.relative_motion(motion.xrel, motion.yrel, w, h);
}

// Relative motion is taken as SDL makes it, before its queue: a fast mouse (or a burst of
// motion while the game is busy) gives more events than SDL's queue holds, and those
// that do not fit would be lost. What the game sees at its next look is the same, since
// everything between two looks enters at once.
int SDLCALL take_motion_early(void*, SDL_Event* event) {
    if (event->type != SDL_MOUSEMOTION || event->motion.which == SDL_TOUCH_MOUSEID) return 1;
    if (!path.capture().relative_motion_counts()) return 1;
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

front::InputPath& input_path() {
    return path;
}
MouseCapture& capture() {
    return path.capture();
}
void take_motion_as_it_comes() {
    path.on_queued(input_queued);
    SDL_SetEventFilter(take_motion_early, nullptr);
}
void sync_mouse() {
    apply_mouse(path.capture(), pointer_over_picture);
}

bool machine_away() {
    const MouseCapture& c = path.capture();
    return window_is_open() && (window_minimised() || !c.focused() || c.waiting_for_click());
}
bool close_seen() {
    return close_requested;
}
bool input_waiting() {
    return path.gate().waiting();
}
uint64_t next_release_due() {
    return path.gate().next_due();
}
void time_moved() {
    path.gate().time_moved();
}

void handle_event(const SDL_Event& event) {
    const MouseCapture& c = path.capture();
    switch (event.type) {
    case SDL_QUIT:
        if (!close_requested) path.quit();
        close_requested = true;
        break;
    case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
            if (!close_requested) path.quit();
            close_requested = true;
        } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) {
            path.focus(true);
        } else if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) {
            path.focus(false);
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
    case SDL_KEYUP:
        if (c.keys_count()) key_event(event.key, event.type == SDL_KEYDOWN);
        break;
    case SDL_TEXTINPUT:
        if (c.keys_count()) text_typed(event.text.text);
        break;
    case SDL_MOUSEMOTION:
        if (event.motion.which == SDL_TOUCH_MOUSEID) break;
        if (c.relative_motion_counts()) {
            relative_motion(event.motion);
        } else if (c.absolute_motion_counts()) {
            ScreenPoint p = screen_point_at(event.motion.x, event.motion.y, pointer_over_picture);
            path.pointer_moved(p.x, p.y);
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        int b = button_index(event.button.button);
        if (b < 0 || event.button.which == SDL_TOUCH_MOUSEID) break;
        bool down = event.type == SDL_MOUSEBUTTONDOWN;
        // The player's press in the window comes with its focus, however late SDL says so.
        if (down && !c.focused() && inside_window(event.button.x, event.button.y)) {
            take_input_focus();
            path.focus(true);
        }
        ScreenPoint p;
        if (down && c.absolute_motion_counts())
            p = screen_point_at(event.button.x, event.button.y, pointer_over_picture);
        path.mouse_button(b, down, p.x, p.y);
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

void pump_events(bool now_or_never) {
    if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
    MouseCapture& c = path.capture();
    if (c.play() && c.paused() != core::frames_idle()) {
        c.set_paused(core::frames_idle());
        sync_mouse();
    }
    // A millisecond's delay between two looks at the queue is not felt.
    uint64_t now = real_cycles();
    if (!now_or_never && pumped_once && now - last_pump < pump_interval) return;
    arrival = pumped_once ? last_pump : now;
    pumped_once = true;
    last_pump = now;
    virtual_pad_tick();
    // The time since the last look belongs to what was held then: a key that went down
    // since is held from this look on (advanced after the events, a key pressed after a
    // stall of the game was held for the whole stall, and a tap moved as a hold).
    path.advance(host::clock_cycles());
    SDL_Event event;
    while (SDL_PollEvent(&event))
        handle_event(event);
    path.advance(host::clock_cycles()); // the presses' first pixels, now
    notes_tick();
}

void events_pumped() {
    pumped_once = true;
    last_pump = arrival = real_cycles();
}

void let_input_in() {
    if (path.gate().open()) {
        // The last look before input is let in: nothing that came before it waits longer.
        pump_events(true);
        std::vector<core::InputEvent> batch;
        path.take(machine_now(), batch);
        if (!batch.empty()) let_in(batch);
    }
    place_pointer_if_due();
    latency().asked();
}

} // namespace machine::sdl
