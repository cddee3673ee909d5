// Who owns the mouse: the one place that decides when the window (or the page) captures
// it for play, when it lets it go, and which clicks and motions reach the game. Neither
// SDL nor the browser here: the window applies `captured()` to the system, the page to
// its pointer lock.
#pragma once
#include <cstdint>

namespace machine::front {

class MouseCapture {
  public:
    // The game's mouse mode: play moves by raw mickeys, the menu follows the pointer.
    // Entering play with the window focused captures at once (the game asked for it).
    void set_play(bool play) {
        play_ = play;
        paused_ = resume_ = false;
        captured_ = play && focused_;
        if (play) place_waiting_ = false; // play moves by mickeys from the driver's place
    }

    // The game stopped waiting for frames (its pause, or the wait for a key after the
    // last man): the mouse is let go, and clicks reach the game as they are, since one of
    // them resumes it. When frames come again the capture that the pause ended returns.
    void set_paused(bool paused) {
        if (paused == paused_) return;
        paused_ = paused;
        if (paused) {
            resume_ = captured_;
            captured_ = false;
        } else {
            captured_ = captured_ || (resume_ && play_ && focused_);
            resume_ = false;
        }
    }

    // Losing focus lets the mouse go and lifts the buttons the game saw held, so none
    // stays down while the player is elsewhere. Returns those buttons (bit 0 left,
    // bit 1 right). Regaining focus does not capture: the next click in the window does.
    unsigned set_focus(bool focused) {
        focused_ = focused;
        unsigned lifted = 0;
        if (!focused) {
            captured_ = false;
            resume_ = false;
            lifted = held_;
            held_ = 0;
            swallowed_ = 0;
            place_waiting_ = false; // the pointer is the other window's now
        }
        return lifted;
    }

    // The driver placed its own pointer (a reset centres it). Where the pointer follows
    // the system pointer, that is moved there too: in the menu, with the window focused,
    // once the driver's pointer is shown (a menu resets the driver first and shows the
    // pointer after; play hides it and takes the mouse).
    void pointer_placed(int x, int y) {
        place_x_ = x;
        place_y_ = y;
        place_waiting_ = true;
    }
    // The system pointer moved over the window: the driver follows it, not the reverse.
    void pointer_moved() { place_waiting_ = false; }
    // The place to move the system pointer to now, once.
    bool take_pointer_place(bool driver_pointer_shown, int& x, int& y) {
        if (!place_waiting_ || !absolute_motion_counts()) {
            place_waiting_ = false;
            return false;
        }
        if (!driver_pointer_shown) return false;
        place_waiting_ = false;
        x = place_x_;
        y = place_y_;
        return true;
    }

    // The system took the capture back while the focus stayed (the browser leaves its
    // pointer lock on its own Esc): as after a loss of focus, the buttons the game saw
    // held are lifted and returned, and the next click captures again.
    unsigned capture_lost() {
        if (!captured_) return 0;
        captured_ = false;
        resume_ = false;
        unsigned lifted = held_;
        held_ = 0;
        swallowed_ = 0;
        return lifted;
    }

    // A button went down or up; true when the game should see it. The click that takes
    // the mouse back for play belongs to the window, and so does its release.
    bool button(int button, bool down) {
        unsigned bit = button ? 2u : 1u;
        if (!focused_) return false;
        if (down) {
            if (play_ && !captured_ && !paused_) {
                captured_ = true;
                swallowed_ |= bit;
                return false;
            }
            held_ |= bit;
            return true;
        }
        if (swallowed_ & bit) {
            swallowed_ &= ~bit;
            return false;
        }
        if (!(held_ & bit)) return false; // its press was never the game's
        held_ &= ~bit;
        return true;
    }

    // In play, back in the window after it lost the focus: the machine stands still
    // until the player takes the mouse back with a click, or a key.
    bool waiting_for_click() const { return play_ && focused_ && !captured_ && !paused_; }
    // A key in play takes the mouse back as a click does (and reaches the game).
    void key_pressed() {
        if (waiting_for_click()) captured_ = true;
    }

    // Relative motion reaches the game only while captured; the pointer position only
    // in the menu with the window focused.
    bool relative_motion_counts() const { return captured_; }
    bool absolute_motion_counts() const { return focused_ && !play_; }
    bool keys_count() const { return focused_; }

    bool captured() const { return captured_; }
    bool play() const { return play_; }
    bool focused() const { return focused_; }
    bool paused() const { return paused_; }

  private:
    bool play_ = false;
    bool focused_ = false;
    bool captured_ = false;
    bool paused_ = false;
    bool resume_ = false;        // the pause took the capture and gives it back
    unsigned held_ = 0;          // buttons the game saw go down and not yet up
    unsigned swallowed_ = 0;     // buttons whose press took the capture
    bool place_waiting_ = false; // the driver's place, for the system pointer
    int place_x_ = 0, place_y_ = 0;
};

} // namespace machine::front
