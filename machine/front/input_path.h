// The one path of the player's input into the machine, for the window and the page. The
// back end hands over each event of its host as it comes (a key, a character typed, the
// mouse, a pad, the focus, the pointer's capture lost); the path decides, by who owns the
// mouse (capture.h) and which screen is up (screen.h), what the PC's mouse and keyboard
// get (the keys that steer and the pads through pads_and_keys.h), and queues that at the
// gate (input_gate.h) until the game next looks at its input after one of its waits.
// Neither SDL nor the browser here.
#pragma once
#include <cstdint>
#include <vector>

#include "machine/core/input_event.h"
#include "machine/front/capture.h"
#include "machine/front/input_gate.h"
#include "machine/front/mouse_speed.h"
#include "machine/front/pads_and_keys.h"

namespace machine::front {

class InputPath : private PcInput {
  public:
    MouseCapture& capture() { return capture_; }
    const MouseCapture& capture() const { return capture_; }
    PadsAndKeys& pads_and_keys() { return pads_and_keys_; }
    InputGate& gate() { return gate_; }

    // Called for every event queued for the game (the window times its way to the screen).
    void on_queued(void (*hook)()) { queued_hook_ = hook; }

    // The screen as the machine shows it now. Every event below looks first.
    Screen look_at_screen();

    // The mouse's speed in play: mickeys per count at the picture's size.
    void set_mouse_speed(double speed) { mouse_speed_ = speed; }
    double mouse_speed() const { return mouse_speed_; }
    // `[` or `]` where they change the mouse's speed (everywhere but the wait for a key
    // after a game, the name and the date): true, the speed a step down or up.
    bool mouse_speed_key(uint8_t character);

    // An arrow, Space, Enter or the pause key went down (`repeat`: the host repeats a key
    // held) or up: where it steers, fires or clicks it does that, elsewhere it is the key
    // it always was. False for the pause key where it is not the pause: the caller types
    // what it types, if anything.
    bool steering_key(SteeringKey key, bool down, bool repeat);
    // A key that is the PC's own: a character typed (code page 437), Esc, Backspace, Tab.
    void typed(uint8_t character);

    // The mouse: relative motion in the host's counts over a picture `width` by `height`
    // of them (play), the pointer over screen pixel (x, y) (the menus), a button going
    // down or up over screen pixel (x, y).
    void relative_motion(double counts_x, double counts_y, double width, double height);
    // Motion gathered while the mouse was free is dropped: its fraction too.
    void motion_dropped() { mouse_scale_.drop_carry(); }
    void pointer_moved(int x, int y);
    void mouse_button(int button, bool down, int x, int y);
    // The driver placed its pointer (a reset centres it): where the hand had moved before
    // is no longer news, and the system pointer is to follow.
    void pointer_placed(int x, int y);
    // The same where no system pointer follows it (the page): only the place the pads or
    // the keys gave it is forgotten.
    void driver_placed_pointer() { place_pending_ = false; }

    // A gamepad: a button went down or up; the left stick's deflection, -1..1 each way
    // (y down).
    void pad_button(PadButton button, bool down);
    void pad_stick(double x, double y);

    // The window or the page gained or lost the focus; the system took the capture back.
    void focus(bool focused);
    void capture_lost();
    // The player closed the window.
    void quit();

    // Machine time is `now`: the steering's motion since the last time.
    void advance(uint64_t now);
    // The game looks at its input at machine time `now` (see InputGate::take).
    void take(uint64_t now, std::vector<core::InputEvent>& out) { gate_.take(now, out); }

  private:
    void queue(core::InputKind kind, int a = 0, int b = 0);
    void lift(unsigned buttons);

    // PcInput: where the pads and the keys that steer go.
    void to_buffer(uint8_t value, bool extended);
    void key(uint8_t character) override { to_buffer(character, false); }
    void extended_key(uint8_t scan) override { to_buffer(scan, true); }
    void button(int button, bool down) override;
    void pointer_to(int x, int y) override;
    void pointer_at(int& x, int& y) override;

    MouseCapture capture_;
    PadsAndKeys pads_and_keys_;
    InputGate gate_;
    MotionScale mouse_scale_;
    double mouse_speed_ = 1.0;
    void (*queued_hook_)() = nullptr;
    // A place the pads or the keys gave the pointer, until the hand moves it.
    bool place_pending_ = false;
    int pending_x_ = 0, pending_y_ = 0;
    bool steered_once_ = false;
    uint64_t last_steer_ = 0;
};

} // namespace machine::front
