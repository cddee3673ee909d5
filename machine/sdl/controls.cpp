// The window's newer ways in: the mouse's speed in play ([ and ] change it), the arrow
// keys, Space and Enter where they steer or click, and gamepads (SDL's game controllers,
// plugged in and out while the game runs). Each becomes the PC's mouse and keyboard
// through machine/front/controls.h, so the game and the recording see only those.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "machine/console.h"
#include "machine/core/core.h"
#include "machine/core/terminal.h"
#include "machine/front/controls.h"
#include "machine/front/mouse_speed.h"
#include "machine/front/screen.h"
#include "machine/sdl/settings_file.h"
#include "machine/host.h"
#include "machine/mouse.h"
#include "machine/sdl/backend.h"
#include "machine/timer.h"
#include "machine/video.h"

namespace machine::sdl {
namespace {

// Turns pads, steering keys and typed characters into the mouse and key input the game knows.
// Events come in through steering_key, text_taken, left_pressed_at and pad_event, which first
// bring the controls' idea of the screen up to date, because the same key or button can mean
// different things on different screens. The controls then act through the sink, which calls the
// game_ functions. Held directions yield motion only when steer runs, from the machine time
// elapsed. The settings are shared by all of this, so start_controls has to load them first.
front::Controls controls;
front::MotionScale mouse_scale;
front::Settings settings;
std::string settings_file;
std::vector<SDL_GameController*> pads;
// Machine time, in timer input cycles, of the last call to steer.
uint64_t last_steer = 0;
// The trigger is an axis, so its last state is kept here to turn its travel into single presses
// and releases.
bool trigger_down = false;

// A place the pad or the keys gave the pointer, until the driver has it.
bool place_pending = false;
// In screen pixels, not driver units; they count only while place_pending is set.
int pending_x = 0, pending_y = 0;

class WindowSink : public front::ControlSink {
  public:
    void key(uint8_t character) override { game_key(character, false); }
    void extended_key(uint8_t scan) override { game_key(scan, true); }
    void button(int b, bool down) override { game_button(b, down); }
    void pointer_to(int x, int y) override {
        place_pending = true;
        pending_x = x;
        pending_y = y;
        game_pointer_to(x, y);
    }
    // While a place is pending it is the answer, so that a further step starts from the place last
    // asked for and not from an older driver position. Otherwise the driver's horizontal units are
    // halved into pixels: 639 becomes 319. The vertical ones are pixels already.
    void pointer_at(int& x, int& y) override {
        if (place_pending) {
            x = pending_x;
            y = pending_y;
        } else {
            x = mouse_pointer_x() >> 1;
            y = mouse_pointer_y();
        }
    }
} sink;

// The screen is inferred afresh from the capture state, the video mode, the pointer and the text
// cursor's shape; nothing is remembered between calls.
front::Screen screen_now() {
    const MouseCapture& c = capture();
    return front::screen_of(c.play(), c.paused(), core::current_mode(), mouse_pointer_visible(),
                            console_cursor_shape() == CursorShape::normal);
}

// Declared ahead because pads_held_again needs it before its definition.
double axis_share(Sint16 v);

// Play goes on (after a pause, or a new life): a stick or a D-pad still held steers again
// at once, without waiting for it to move.
void pads_held_again() {
    // The D-pads of all open pads are gathered into one set, so left on one pad and up on another
    // hold both directions. The sticks are handed over pad by pad.
    unsigned held = 0;
    for (SDL_GameController* pad : pads) {
        if (SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_LEFT))
            held |= front::Steering::left;
        if (SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_RIGHT))
            held |= front::Steering::right;
        if (SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_UP))
            held |= front::Steering::up;
        if (SDL_GameControllerGetButton(pad, SDL_CONTROLLER_BUTTON_DPAD_DOWN))
            held |= front::Steering::down;
        controls.pad_stick(axis_share(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX)),
                           axis_share(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY)),
                           sink);
    }
    controls.steering().set_held(front::Steering::pad, held);
}

// Call this before acting on any input, so that the controls judge it by the screen of this
// moment. Only the change into play looks at the pads again; while play lasts, their own events
// keep the directions current.
void look_at_screen() {
    front::Screen before = controls.screen();
    controls.screen_is(screen_now());
    if (controls.screen() == front::Screen::play && before != front::Screen::play)
        pads_held_again();
}

void change_mouse_speed(bool up) {
    settings.mouse_speed = front::mouse_speed_step(settings.mouse_speed, up);
    std::string value = front::speed_text(settings.mouse_speed);
    speed_note("Mouse speed " + value + "  ([ slower, ] faster)");
    if (!settings_file.empty() && !save_setting(settings_file, "mouse_speed", value))
        core::terminal_message("snarlwyrm: %s: cannot be written; the mouse speed is kept "
                               "until the game ends\n",
                               settings_file.c_str());
}

front::PadButton pad_button_of(uint8_t b) {
    switch (b) {
    case SDL_CONTROLLER_BUTTON_A:
        return front::PadButton::a;
    case SDL_CONTROLLER_BUTTON_B:
        return front::PadButton::b;
    case SDL_CONTROLLER_BUTTON_X:
        return front::PadButton::x;
    case SDL_CONTROLLER_BUTTON_Y:
        return front::PadButton::y;
    case SDL_CONTROLLER_BUTTON_BACK:
        return front::PadButton::back;
    case SDL_CONTROLLER_BUTTON_START:
        return front::PadButton::start;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
        return front::PadButton::up;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
        return front::PadButton::down;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
        return front::PadButton::left;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
        return front::PadButton::right;
    default:
        return front::PadButton::other;
    }
}

// Each side has its own divisor because the range is lopsided: -32768 gives exactly -1.0 and 32767
// exactly 1.0.
double axis_share(Sint16 v) {
    return v < 0 ? double(v) / 32768.0 : double(v) / 32767.0;
}

// The index is SDL's device index, as the added event carries it; close_pad gets an instance id
// instead, as the removed event does. The two are not interchangeable.
void open_pad(int index) {
    if (!SDL_IsGameController(index)) return;
    SDL_GameController* pad = SDL_GameControllerOpen(index);
    if (!pad) return;
    for (SDL_GameController* p : pads)
        if (p == pad) return;
    pads.push_back(pad);
}

void close_pad(SDL_JoystickID id) {
    for (auto it = pads.begin(); it != pads.end(); ++it) {
        if (SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(*it)) == id) {
            SDL_GameControllerClose(*it);
            pads.erase(it);
            // Erasing has made the iterator invalid, so the loop must end here.
            break;
        }
    }
    if (pads.empty()) { // nothing left to hold a direction or a button
        controls.steering().set_held(front::Steering::pad, 0);
        controls.pad_stick(0, 0, sink);
        // A release is sent only if the press was, and the flag is cleared so that the next pad
        // starts with its trigger up.
        if (trigger_down) controls.pad_button(front::PadButton::fire, false, sink);
        trigger_down = false;
    }
}

} // namespace

void start_controls() {
    settings_file = settings_path(std::getenv("XDG_CONFIG_HOME"), std::getenv("HOME"));
    std::vector<std::string> problems;
    settings = load_settings(settings_file, problems);
    for (const std::string& p : problems)
        core::terminal_message("snarlwyrm: %s\n", p.c_str());
    controls.steering().set_speed(settings.pad_speed);
    controls.steering().set_dead_zone(settings.pad_dead_zone);
    set_volume(settings.volume);
}

const front::Settings& window_settings() {
    return settings;
}

void start_pads() {
    // A second call does nothing, so the virtual pad is not started twice.
    if (SDL_WasInit(SDL_INIT_GAMECONTROLLER)) return;
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) return;
    // Pads already there arrive as SDL_CONTROLLERDEVICEADDED events too.
    start_virtual_pad();
}

void stop_pads() {
    for (SDL_GameController* p : pads)
        SDL_GameControllerClose(p);
    // The closed handles must not stay in the list, where pads_held_again would still use them.
    pads.clear();
}

void scale_motion(int counts_x, int counts_y, int& mickeys_x, int& mickeys_y) {
    double w = 0, h = 0;
    picture_size(w, h);
    // The factors are set at every call because both the picture's size in the window and the
    // mouse speed can change between two motions.
    mouse_scale.set_factors(front::mickeys_per_count(settings.mouse_speed, w, vga_width),
                            front::mickeys_per_count(settings.mouse_speed, h, vga_height));
    mouse_scale.scale(counts_x, counts_y, mickeys_x, mickeys_y);
}

void motion_dropped() {
    mouse_scale.drop_carry();
}

bool steering_key(const SDL_KeyboardEvent& key, bool down) {
    if (!capture().keys_count()) return false;
    look_at_screen();
    front::SteeringKey k;
    switch (key.keysym.sym) {
    case SDLK_UP:
        k = front::SteeringKey::up;
        break;
    case SDLK_DOWN:
        k = front::SteeringKey::down;
        break;
    case SDLK_LEFT:
        k = front::SteeringKey::left;
        break;
    case SDLK_RIGHT:
        k = front::SteeringKey::right;
        break;
    case SDLK_SPACE:
        k = front::SteeringKey::space;
        break;
    case SDLK_RETURN:
    case SDLK_KP_ENTER:
        k = front::SteeringKey::enter;
        break;
    default:
        return false;
    }
    // False here means the key does not steer or click on this screen, and the caller treats it as
    // a plain key. Auto-repeat is passed on so that the controls can tell it from a fresh press.
    if (!controls.steering_key(k, down, key.repeat != 0, sink)) return false;
    if (down) capture().key_pressed();
    return true;
}

bool text_taken(uint8_t c) {
    look_at_screen();
    front::Screen s = controls.screen();
    // In a text field the brackets are ordinary characters and go on to the game.
    if ((c == '[' || c == ']') && s != front::Screen::field) {
        change_mouse_speed(c == ']');
        return true;
    }
    if (c == ' ' && s == front::Screen::play) return true; // Space fires
    // The controls are told of every character not kept, while false lets it go on to the game as
    // well.
    controls.field_typed(c);
    return false;
}

void left_pressed_at(int x) {
    look_at_screen();
    if (controls.screen() == front::Screen::title) controls.title_pressed(x);
}

void pointer_moved_by_hand() {
    // The hand's position now counts, so pointer_at goes back to asking the driver.
    place_pending = false;
}

void pad_event(const SDL_Event& event) {
    switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED:
        open_pad(event.cdevice.which);
        return;
    case SDL_CONTROLLERDEVICEREMOVED:
        close_pad(event.cdevice.which);
        return;
    default:
        break;
    }
    // Pads coming and going are handled above this test, so the list stays right while the window
    // lacks the focus; buttons and sticks count only with it.
    if (!capture().focused()) return;
    look_at_screen();
    if (event.type == SDL_CONTROLLERBUTTONDOWN || event.type == SDL_CONTROLLERBUTTONUP) {
        controls.pad_button(pad_button_of(event.cbutton.button),
                            event.type == SDL_CONTROLLERBUTTONDOWN, sink);
    } else if (event.type == SDL_CONTROLLERAXISMOTION) {
        SDL_GameController* pad = SDL_GameControllerFromInstanceID(event.caxis.which);
        // An event can still be queued for a pad that has been closed.
        if (!pad) return;
        if (event.caxis.axis == SDL_CONTROLLER_AXIS_TRIGGERRIGHT) {
            // Past a third of its travel the trigger is down, back under a quarter up.
            double t = axis_share(event.caxis.value);
            // The gap between the two limits stops a trigger resting near one from firing
            // repeatedly. A value of 11200 is 0.342 and presses; 9000 is 0.275 and keeps it down;
            // 8000 is 0.244 and releases.
            bool down = trigger_down ? t > 0.25 : t > 0.34;
            if (down != trigger_down) controls.pad_button(front::PadButton::fire, down, sink);
            trigger_down = down;
        } else if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX ||
                   event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY) {
            // The event names one axis, but the stick is passed as a pair, so both are read anew.
            controls.pad_stick(
                axis_share(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX)),
                axis_share(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY)), sink);
        }
    }
}

void steer() {
    uint64_t now = host::clock_cycles();
    uint64_t elapsed = now - last_steer;
    // Updated before the early return, so time spent without steering is not counted as motion
    // when a direction is next held.
    last_steer = now;
    look_at_screen();
    if (!capture().relative_motion_counts() || !controls.steering().moving()) return;
    // A long stand-still (the window away) is not motion.
    double seconds = std::min(double(elapsed) / pit_input_hz, 0.1);
    int mx = 0, my = 0;
    controls.advance(seconds, mx, my);
    if (mx || my) game_motion(mx, my);
}

} // namespace machine::sdl
