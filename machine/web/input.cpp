// Keys, the mouse and the player's presence from the page into the machine. The page
// hands every event over as it comes, while the game sleeps; the events wait in a queue
// and reach the machine when the game next looks at its input after the wait, at the
// machine time the wait ended at. Who owns the mouse is decided as in the window: play
// captures it (the page's pointer lock, relative motion), the menu follows the pointer.
#include <emscripten/em_js.h>
#include <emscripten/em_macros.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "machine/core/core.h"
#include "machine/mouse.h"
#include "machine/timer.h"
#include "machine/web/keys.h"
#include "machine/web/web.h"

EM_JS(void, page_apply_mouse, (int captured, int hide_cursor),
      { Page.applyMouse(captured != 0, hide_cursor != 0); });

namespace machine::web {
namespace {

enum class Kind { key, move, button, lock_lost, steer_key, pad_button, pad_stick };

struct Event {
    Kind kind;
    int a = 0, b = 0, c = 0, d = 0;
    double ms = 0;
};

std::vector<Event> queue;
char key_name[32];
front::MouseCapture mouse_capture;
LockEscape lock_escape;

// A click is seen as held for at least this long, however quickly the button came up,
// as in the window: the game looks at the buttons between other work.
constexpr uint64_t shortest_click_cycles = pit_input_hz * 40 / 1000;
uint64_t pressed_at[2] = {0, 0};
bool release_waiting[2] = {false, false};

void release_held_clicks(uint64_t now) {
    for (int b = 0; b < 2; ++b) {
        if (release_waiting[b] && now - pressed_at[b] >= shortest_click_cycles) {
            release_waiting[b] = false;
            core::mouse_button(b, false);
        }
    }
}

void button_to_game(int b, bool down) {
    uint64_t now = machine_clock().machine();
    if (down) {
        pressed_at[b] = now;
        release_waiting[b] = false;
        core::mouse_button(b, true);
    } else if (now - pressed_at[b] < shortest_click_cycles) {
        release_waiting[b] = true;
    } else {
        core::mouse_button(b, false);
    }
}

void lift(unsigned buttons) {
    for (int b = 0; b < 2; ++b) {
        if (buttons & (1u << b)) {
            release_waiting[b] = false;
            core::mouse_button(b, false);
        }
    }
}

// A key goes into the buffer whole: an extended key is its 0 and its scan code together.
void push_keys(const KeyAction& k) {
    if (k.count == 2)
        core::keyboard_push(k.bytes[0], k.bytes[1]);
    else if (k.count == 1)
        core::keyboard_push(k.bytes[0], 0);
}

// Where the pad and the keys that steer go: the same doors as the page's own mouse and
// keys.
class PageSink : public front::ControlSink {
  public:
    void key(uint8_t character) override {
        if (mouse_capture.keys_count()) core::keyboard_push(character, 0);
    }
    void extended_key(uint8_t scan) override {
        if (mouse_capture.keys_count()) core::keyboard_push(key_extended, scan);
    }
    void button(int b, bool down) override {
        if (mouse_capture.button(b, down)) button_to_game(b, down);
    }
    void pointer_to(int x, int y) override {
        if (mouse_capture.absolute_motion_counts()) core::mouse_absolute(x, y);
    }
    void pointer_at(int& x, int& y) override {
        x = mouse_pointer_x() >> 1;
        y = mouse_pointer_y();
    }
} sink;

// A key that steers where it steers, else the key it always was.
void steering_key(front::SteeringKey k, bool down, bool repeat) {
    if (!mouse_capture.keys_count()) return;
    if (controls().steering_key(k, down, repeat, sink)) {
        if (down) mouse_capture.key_pressed();
        return;
    }
    if (!down) return;
    switch (k) {
    case front::SteeringKey::up: sink.extended_key(scan_up); break;
    case front::SteeringKey::down: sink.extended_key(scan_down); break;
    case front::SteeringKey::left: sink.extended_key(scan_left); break;
    case front::SteeringKey::right: sink.extended_key(scan_right); break;
    case front::SteeringKey::space: sink.key(' '); break;
    case front::SteeringKey::enter: sink.key(key_enter); break;
    }
}

void apply(const Event& e) {
    if (e.kind == Kind::steer_key || e.kind == Kind::pad_button || e.kind == Kind::pad_stick ||
        e.kind == Kind::key)
        look_at_screen();
    switch (e.kind) {
    case Kind::steer_key:
        steering_key(front::SteeringKey(e.a), e.b != 0, e.c != 0);
        break;
    case Kind::pad_button:
        if (mouse_capture.focused()) controls().pad_button(front::PadButton(e.a), e.b != 0, sink);
        break;
    case Kind::pad_stick:
        if (mouse_capture.focused()) controls().pad_stick(e.a / 10000.0, e.b / 10000.0, sink);
        break;
    case Kind::key:
        if (mouse_capture.keys_count()) {
            KeyAction k;
            k.kind = KeyAction::keys;
            k.count = e.c;
            k.bytes[0] = uint8_t(e.a);
            k.bytes[1] = uint8_t(e.b);
            if (k.count == 1) controls().field_typed(k.bytes[0]);
            push_keys(k);
        }
        break;
    case Kind::move:
        // a, b: the screen pixel under the pointer; c, d: the motion since the last one.
        if (mouse_capture.relative_motion_counts()) {
            int mx = 0, my = 0;
            scale_motion(e.c, e.d, mx, my);
            if (mx || my) core::mouse_relative(mx, my);
        } else if (mouse_capture.absolute_motion_counts()) {
            core::mouse_absolute(e.a, e.b);
        }
        break;
    case Kind::button: {
        bool down = e.c != 0;
        if (down && mouse_capture.absolute_motion_counts()) {
            core::mouse_absolute(e.a, e.b);
            look_at_screen();
            if (e.d == 0 && controls().screen() == front::Screen::title) controls().title_pressed(e.a);
        }
        if (mouse_capture.button(e.d, down)) button_to_game(e.d, down);
        break;
    }
    case Kind::lock_lost:
        if (mouse_capture.captured() && mouse_capture.focused()) {
            lift(mouse_capture.capture_lost());
            lock_escape.lock_lost(e.ms);
        }
        break;
    }
}

void update_pause() {
    if (mouse_capture.play() && mouse_capture.paused() != core::frames_idle()) {
        mouse_capture.set_paused(core::frames_idle());
    }
}

bool program_running = true;

// The keys that steer or click somewhere, by the browser's name: a SteeringKey, or -1.
int steering_key_of(std::string_view name) {
    if (name == "ArrowUp" || name == "Up") return int(front::SteeringKey::up);
    if (name == "ArrowDown" || name == "Down") return int(front::SteeringKey::down);
    if (name == "ArrowLeft" || name == "Left") return int(front::SteeringKey::left);
    if (name == "ArrowRight" || name == "Right") return int(front::SteeringKey::right);
    if (name == " ") return int(front::SteeringKey::space);
    if (name == "Enter") return int(front::SteeringKey::enter);
    return -1;
}

// The page is seen (visible and focused); unknown until the page first says.
int present = -1;
// Back on the page in play: the machine stands still until the click or key that takes
// the mouse back, as the window does.
bool click_wait = false;
bool applied_away = false;

// Whether the machine stands still: the player elsewhere, or back and not yet in charge.
void update_away() {
    if (!mouse_capture.waiting_for_click()) click_wait = false;
    bool away = present == 0 || click_wait;
    if (away == applied_away) return;
    applied_away = away;
    machine_clock().set_away(away, real_ms());
    audio_away(away);
}

void queued(Event e) {
    if (!program_running) return; // the program has ended: nobody will look
    e.ms = real_ms();
    // Motions in a row are one motion: the queue stays short however fast the hand is.
    if (e.kind == Kind::move && !queue.empty() && queue.back().kind == Kind::move) {
        Event& last = queue.back();
        last.a = e.a;
        last.b = e.b;
        last.c += e.c;
        last.d += e.d;
        return;
    }
    queue.push_back(e);
}

} // namespace

front::MouseCapture& capture() {
    return mouse_capture;
}

// Both are asked at every look the game takes at its input: the page's clock is read
// only when a lock's end waits for its Esc.
bool input_waiting() {
    return !queue.empty() || (lock_escape.pending() && lock_escape.ready(real_ms()));
}

bool input_held = false;

void hold_input(bool hold) {
    input_held = hold;
}

void deliver_input() {
    // The Esc that stands for a lost lock comes due on the page's clock: it is let in only
    // at the game's first look after machine time has moved, as all input is, so that the
    // session's recording finds the same moment again.
    static uint64_t last_look = core::never;
    uint64_t now = machine_clock().machine();
    bool time_moved = now != last_look;
    last_look = now;
    release_held_clicks(now);
    update_pause();
    // Held, the queue waits; a click already given is still let go on its time.
    if (input_held) return;
    for (const Event& e : queue)
        apply(e);
    queue.clear();
    look_at_screen();
    int mx = 0, my = 0;
    steer(now, mx, my);
    if ((mx || my) && mouse_capture.relative_motion_counts()) core::mouse_relative(mx, my);
    if (time_moved && lock_escape.pending() && lock_escape.due(real_ms()) &&
        mouse_capture.keys_count())
        core::keyboard_push(key_esc, 0);
    update_away();
}

bool waiting_for_click() {
    return click_wait;
}

void program_ended() {
    program_running = false;
    click_wait = false;
    queue.clear();
    mouse_capture.set_play(false);
    sync_mouse();
}

void sync_mouse() {
    bool captured = mouse_capture.captured();
    // Over the picture the driver draws its own pointer; two would be one too many.
    bool hide = captured || (mouse_capture.absolute_motion_counts() && mouse_pointer_visible());
    static int applied_captured = -1, applied_hide = -1;
    if (int(captured) == applied_captured && int(hide) == applied_hide) return;
    applied_captured = captured;
    applied_hide = hide;
    page_apply_mouse(captured, hide);
}

} // namespace machine::web

using machine::web::Event;
using machine::web::Kind;

// The page's calls, as its events come.
extern "C" {

// Where the page writes the name of a key (UTF-8, zero-terminated) before snarl_key.
EMSCRIPTEN_KEEPALIVE char* snarl_key_name() {
    return machine::web::key_name;
}

// A key went down, by the browser's name for it (in snarl_key_name): 0 when it is not
// the game's (the browser keeps it), 1 when the game takes it, 2 for Alt+Enter (the page goes
// fullscreen). Ctrl, Alt and Meta are bits 0, 1 and 2 of `modifiers`.
EMSCRIPTEN_KEEPALIVE int snarl_key(int modifiers) {
    using namespace machine::web;
    KeyModifiers m{(modifiers & 1) != 0, (modifiers & 2) != 0, (modifiers & 4) != 0};
    key_name[sizeof key_name - 1] = 0;
    KeyAction k = key_action(std::string_view(key_name), m);
    if (k.kind == KeyAction::fullscreen) return 2;
    if (k.kind != KeyAction::keys) return 0;
    int steering = steering_key_of(std::string_view(key_name));
    if (k.count == 1 && steering < 0 && speed_key(k.bytes[0])) return 1;
    if (k.count == 1 && k.bytes[0] == machine::key_esc && !lock_escape.key(real_ms())) {
        return 1; // the Esc that left the pointer lock was given already
    }
    // A key takes the mouse back as a click does, and reaches the game.
    if (click_wait && program_running) {
        mouse_capture.key_pressed();
        update_away();
    }
    if (steering >= 0) {
        queued(Event{Kind::steer_key, steering, 1, (modifiers & 8) != 0, 0, 0});
        return 1;
    }
    queued(Event{Kind::key, k.bytes[0], k.bytes[1], k.count, 0, 0});
    return 1;
}

// A key came up, by its name (in snarl_key_name): the keys that steer let go.
EMSCRIPTEN_KEEPALIVE void snarl_key_up() {
    using namespace machine::web;
    key_name[sizeof key_name - 1] = 0;
    int steering = steering_key_of(std::string_view(key_name));
    if (steering >= 0) queued(Event{Kind::steer_key, steering, 0, 0, 0, 0});
}

// A gamepad's button (machine/front/controls.h's PadButton) went down or up.
EMSCRIPTEN_KEEPALIVE void snarl_pad_button(int button, int down) {
    using namespace machine::web;
    // A button takes the mouse back as a key does, and reaches the game.
    if (down && click_wait && program_running) {
        mouse_capture.key_pressed();
        update_away();
    }
    queued(Event{Kind::pad_button, button, down, 0, 0, 0});
}

// A gamepad's left stick, each way -1..1 (y down).
EMSCRIPTEN_KEEPALIVE void snarl_pad_stick(double x, double y) {
    machine::web::queued(Event{Kind::pad_stick, int(x * 10000), int(y * 10000), 0, 0, 0});
}

// The pointer moved: the screen pixel under it, and the motion (in the pointer's own
// units, unaccelerated where the browser can) since the last move.
EMSCRIPTEN_KEEPALIVE void snarl_pointer_move(int x, int y, int dx, int dy) {
    machine::web::queued(Event{Kind::move, x, y, dx, dy, 0});
}

// A button (0 left, 1 right) went down or up over the screen pixel (x, y).
// The click that takes the mouse back is the page's, and is taken at once: the machine
// stands still until it comes. Its release is swallowed in turn.
EMSCRIPTEN_KEEPALIVE void snarl_button(int button, int down, int x, int y) {
    using namespace machine::web;
    if (down && click_wait && program_running) {
        mouse_capture.button(button, true);
        update_away();
        return;
    }
    queued(Event{Kind::button, x, y, down, button, 0});
}

// The page gained or lost the player: focused and visible, or not. The machine stands
// still while they are away.
// Taken at once, not at the next wait's end: the machine may be standing still.
EMSCRIPTEN_KEEPALIVE void snarl_presence(int here) {
    using namespace machine::web;
    if (!program_running || present == (here ? 1 : 0)) return;
    present = here ? 1 : 0;
    lift(mouse_capture.set_focus(here != 0));
    if (!here) {
        // The lock ends with the focus, its end sometimes told first: that was no Esc.
        lock_escape.cancel();
        std::erase_if(queue, [](const Event& e) { return e.kind == Kind::lock_lost; });
    }
    click_wait = here && mouse_capture.waiting_for_click();
    update_away();
}

// The pointer lock ended without the page asking (the browser's Esc, most likely).
EMSCRIPTEN_KEEPALIVE void snarl_lock_lost() {
    machine::web::queued(Event{Kind::lock_lost, 0, 0, 0, 0, 0});
}

} // extern "C"
