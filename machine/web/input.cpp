// Keys, the mouse, the pads and the player's presence from the page into the machine.
// The page hands every event over as it comes, while the game sleeps; each goes through
// the one input path (machine/front/input_path.h), as the window's do, and waits at its
// gate until the game next looks at its input after the wait. Who owns the mouse is
// decided as in the window: play captures it (the page's pointer lock, relative motion),
// the menu follows the pointer.
#include <emscripten/em_js.h>
#include <emscripten/em_macros.h>

#include <cstdint>
#include <string_view>
#include <vector>

#include "machine/core/core.h"
#include "machine/front/input_path.h"
#include "machine/mouse.h"
#include "machine/timer.h"
#include "machine/web/keys.h"
#include "machine/web/web.h"

EM_JS(void, page_apply_mouse, (int captured, int hide_cursor),
      { Page.applyMouse(captured != 0, hide_cursor != 0); });

namespace machine::web {
namespace {

front::InputPath path;
char key_name[32];
LockEscape lock_escape;
bool program_running = true;

// The pointer's motions in a row are one motion, as they come between two of the game's
// looks: the screen pixel under the pointer last, and the motion summed.
struct Move {
    bool waiting = false;
    int x = 0, y = 0, dx = 0, dy = 0;
} move;
double picture_css_width = 0, picture_css_height = 0;

void flush_move() {
    if (!move.waiting) return;
    move.waiting = false;
    if (path.capture().relative_motion_counts())
        path.relative_motion(move.dx, move.dy, picture_css_width, picture_css_height);
    else
        path.pointer_moved(move.x, move.y);
    move.dx = move.dy = 0;
}

void update_pause() {
    front::MouseCapture& c = path.capture();
    if (c.play() && c.paused() != core::frames_idle()) c.set_paused(core::frames_idle());
}

// Before each event of the page: the motion before it goes first, and the path sees the
// game as it is now.
bool event_comes() {
    if (!program_running) return false; // the program has ended: nobody will look
    flush_move();
    update_pause();
    return true;
}

// The keys that steer or click somewhere, by the browser's name: a SteeringKey, or -1.
int steering_key_of(std::string_view name) {
    if (name == "ArrowUp" || name == "Up") return int(front::SteeringKey::up);
    if (name == "ArrowDown" || name == "Down") return int(front::SteeringKey::down);
    if (name == "ArrowLeft" || name == "Left") return int(front::SteeringKey::left);
    if (name == "ArrowRight" || name == "Right") return int(front::SteeringKey::right);
    if (name == " ") return int(front::SteeringKey::space);
    if (name == "Enter") return int(front::SteeringKey::enter);
    if (name == "p" || name == "P" || name == "Pause") return int(front::SteeringKey::pause);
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
    if (!path.capture().waiting_for_click()) click_wait = false;
    bool away = present == 0 || click_wait;
    if (away == applied_away) return;
    applied_away = away;
    machine_clock().set_away(away, real_ms());
    audio_away(away);
}

// A key or a pad's button takes the mouse back as a click does, and reaches the game.
void key_takes_the_mouse() {
    if (click_wait && program_running) {
        path.capture().key_pressed();
        update_away();
    }
}

bool input_held = false;

} // namespace

front::MouseCapture& capture() {
    return path.capture();
}

void mouse_speed_set(double speed) {
    path.set_mouse_speed(speed);
}
void pad_steering_set(double speed, double dead_zone) {
    path.pads_and_keys().steering().set_speed(speed);
    path.pads_and_keys().steering().set_dead_zone(dead_zone);
}
void picture_size_set(double width, double height) {
    picture_css_width = width;
    picture_css_height = height;
}

// Both are asked at every look the game takes at its input: the page's clock is read
// only when a lock's end waits for its Esc.
bool input_waiting() {
    return move.waiting || path.gate().waiting();
}

void hold_input(bool hold) {
    input_held = hold;
}

void deliver_input() {
    uint64_t now = machine_clock().machine();
    update_pause();
    std::vector<core::InputEvent> batch;
    // Held, the queue waits; a click already given is still let go on its time.
    if (input_held) {
        path.gate().take_releases(now, batch);
    } else {
        flush_move();
        path.advance(now);
        path.gate().time_moved();
        path.take(now, batch);
    }
    for (const core::InputEvent& e : batch)
        core::deliver(e);
    if (input_held) return;
    update_away();
}

// The page is closing: the quit goes through the path as the window's does, and reaches
// the game (and its recording) at its next look at its input.
bool close_asked = false;

void close_program() {
    if (!program_running || close_asked) return;
    close_asked = true;
    flush_move();
    input_held = false;
    path.quit();
}

bool close_pending() {
    return close_asked && !core::closing();
}

bool waiting_for_click() {
    return click_wait;
}

void program_ended() {
    program_running = false;
    click_wait = false;
    move.waiting = false;
    path.gate().clear();
    path.capture().set_play(false);
    sync_mouse();
}

void sync_mouse() {
    const front::MouseCapture& c = path.capture();
    bool captured = c.captured();
    // Over the picture the driver draws its own pointer; two would be one too many.
    bool hide = captured || (c.absolute_motion_counts() && mouse_pointer_visible());
    static int applied_captured = -1, applied_hide = -1;
    if (int(captured) == applied_captured && int(hide) == applied_hide) return;
    applied_captured = captured;
    applied_hide = hide;
    page_apply_mouse(captured, hide);
}

void driver_placed_pointer() {
    path.driver_placed_pointer();
}

} // namespace machine::web

// The page's calls, as its events come.
extern "C" {

// Where the page writes the name of a key (UTF-8, zero-terminated) before snarl_key.
EMSCRIPTEN_KEEPALIVE char* snarl_key_name() {
    return machine::web::key_name;
}

// A key went down, by the browser's name for it (in snarl_key_name): 0 when it is not
// the game's (the browser keeps it), 1 when the game takes it, 2 for Alt+Enter (the page goes
// fullscreen). Ctrl, Alt and Meta are bits 0, 1 and 2 of `modifiers`, a repeat of a key
// held bit 3.
EMSCRIPTEN_KEEPALIVE int snarl_key(int modifiers) {
    using namespace machine::web;
    KeyModifiers m{(modifiers & 1) != 0, (modifiers & 2) != 0, (modifiers & 4) != 0};
    key_name[sizeof key_name - 1] = 0;
    bool repeat = (modifiers & 8) != 0;
    // The pause key, which types nothing: the game's in play and in the pause only.
    if (std::string_view(key_name) == "Pause" && !m.ctrl && !m.alt && !m.meta) {
        if (!event_comes()) return 1;
        return path.steering_key(machine::front::SteeringKey::pause, true, repeat) ? 1 : 0;
    }
    KeyAction k = key_action(std::string_view(key_name), m);
    if (k.kind == KeyAction::fullscreen) return 2;
    if (k.kind != KeyAction::keys) return 0;
    if (!event_comes()) return 1;
    int steering = steering_key_of(std::string_view(key_name));
    if (k.count == 1 && steering < 0 && path.mouse_speed_key(k.bytes[0])) {
        mouse_speed_changed(path.mouse_speed());
        return 1;
    }
    if (k.count == 1 && k.bytes[0] == machine::key_esc && !lock_escape.key(real_ms())) {
        return 1; // the Esc that ended the pointer lock: the game is paused, not ended
    }
    key_takes_the_mouse();
    if (steering >= 0 && path.steering_key(machine::front::SteeringKey(steering), true, repeat))
        return 1;
    if (k.count == 1) path.typed(k.bytes[0]);
    return 1;
}

// A key came up, by its name (in snarl_key_name): the keys that steer let go.
EMSCRIPTEN_KEEPALIVE void snarl_key_up() {
    using namespace machine::web;
    key_name[sizeof key_name - 1] = 0;
    int steering = steering_key_of(std::string_view(key_name));
    if (steering >= 0 && event_comes())
        path.steering_key(machine::front::SteeringKey(steering), false, false);
}

// A gamepad's button (machine/front/pads_and_keys.h's PadButton) went down or up.
EMSCRIPTEN_KEEPALIVE void snarl_pad_button(int button, int down) {
    using namespace machine::web;
    if (down) key_takes_the_mouse();
    if (event_comes()) path.pad_button(machine::front::PadButton(button), down != 0);
}

// A gamepad's left stick, each way -1..1 (y down).
EMSCRIPTEN_KEEPALIVE void snarl_pad_stick(double x, double y) {
    using namespace machine::web;
    // As the page's events always came, in steps of a ten-thousandth.
    if (event_comes()) path.pad_stick(int(x * 10000) / 10000.0, int(y * 10000) / 10000.0);
}

// The pointer moved: the screen pixel under it, and the motion (in the pointer's own
// units, unaccelerated where the browser can) since the last move.
EMSCRIPTEN_KEEPALIVE void snarl_pointer_move(int x, int y, int dx, int dy) {
    using namespace machine::web;
    if (!program_running) return;
    move.waiting = true;
    move.x = x;
    move.y = y;
    move.dx += dx;
    move.dy += dy;
}

// A button (0 left, 1 right) went down or up over the screen pixel (x, y).
// The click that takes the mouse back is the page's, and is taken at once: the machine
// stands still until it comes. Its release is swallowed in turn.
EMSCRIPTEN_KEEPALIVE void snarl_button(int button, int down, int x, int y) {
    using namespace machine::web;
    if (down && click_wait && program_running) {
        path.capture().button(button, true);
        update_away();
        return;
    }
    if (event_comes()) path.mouse_button(button, down != 0, x, y);
}

// The page gained or lost the player: focused and visible, or not. The machine stands
// still while they are away.
// Taken at once, not at the next wait's end: the machine may be standing still.
EMSCRIPTEN_KEEPALIVE void snarl_presence(int here) {
    using namespace machine::web;
    if (!program_running || present == (here ? 1 : 0)) return;
    present = here ? 1 : 0;
    flush_move();
    path.focus(here != 0);
    click_wait = here && path.capture().waiting_for_click();
    update_away();
}

// The pointer lock ended without the page asking (the browser's Esc, most likely).
EMSCRIPTEN_KEEPALIVE void snarl_lock_lost() {
    using namespace machine::web;
    if (!event_comes()) return;
    const machine::front::MouseCapture& c = path.capture();
    if (c.captured() && c.focused()) {
        path.capture_lost();
        lock_escape.lock_lost(real_ms());
        // A lost lock pauses, never ends: the machine stands still until the click (or
        // key) that takes the mouse back.
        click_wait = path.capture().waiting_for_click();
        update_away();
    }
}

// The screen the game shows, machine/front/screen.h's Screen.
EMSCRIPTEN_KEEPALIVE int snarl_screen() {
    return int(machine::web::path.look_at_screen());
}

} // extern "C"
