// The keys that steer (the arrows, Space, Enter) and the gamepad's buttons and stick,
// turned into what a PC of the day had: the mouse's two buttons, its motion, the title
// pointer's place and keys in the BIOS buffer. The game sees only those, so its code stays
// as it is and a recording of a pad session replays exactly. Told which screen is up
// before each event (machine/front/input_path.h does that for the window and the page);
// neither SDL nor the browser here.
#pragma once
#include <array>
#include <cstdint>
#include <string>

#include "machine/front/enum_names.h"
#include "machine/front/initials.h"
#include "machine/front/screen.h"
#include "machine/front/steering.h"
#include "machine/front/title_steps.h"
#include "machine/keyboard.h"

namespace machine::front {

// Where the translations go: the back end's own mouse and keyboard, through the same
// doors as the real ones (who owns the mouse still decides what reaches the game).
class PcInput {
  public:
    virtual ~PcInput() = default;
    virtual void key(uint8_t character) = 0;
    virtual void extended_key(uint8_t scan) = 0;
    virtual void button(int button, bool down) = 0;
    // The title menu's pointer to screen pixel (x, y).
    virtual void pointer_to(int x, int y) = 0;
    // Where the driver's pointer is now, in screen pixels.
    virtual void pointer_at(int& x, int& y) = 0;
};

enum class PadButton { a, b, x, y, back, start, up, down, left, right, fire, other };
constexpr Named<PadButton> pad_button_names[] = {
    {"a", PadButton::a},         {"b", PadButton::b},       {"x", PadButton::x},
    {"y", PadButton::y},         {"back", PadButton::back}, {"start", PadButton::start},
    {"up", PadButton::up},       {"down", PadButton::down}, {"left", PadButton::left},
    {"right", PadButton::right}, {"fire", PadButton::fire}, {"other", PadButton::other},
};
static_assert(names_in_order(pad_button_names) && std::size(pad_button_names) == 12);

enum class SteeringKey { up, down, left, right, space, enter };

class PadsAndKeys {
  public:
    Steering& steering() { return steering_; }

    // The screen the events that follow meet. Leaving play lets go of all steering; a
    // field that begins starts its initials afresh.
    void screen_is(Screen screen) {
        if (screen == screen_) return;
        if (screen_ == Screen::play) steering_.stop();
        if (screen == Screen::field) {
            initials_.begin();
            name_field_ = fields_seen_ == 0;
            ++fields_seen_;
        }
        if (screen == Screen::text && screen_ == Screen::field) table_after_ = true;
        if (screen == Screen::title || screen == Screen::play) {
            fields_seen_ = 0;
            table_after_ = false;
        }
        screen_ = screen;
    }
    Screen screen() const { return screen_; }

    // A left press on the title at column x (from any device): SCORES shows the table.
    void title_pressed(int x) { table_after_ = title_button_at(x) == title_scores_button; }
    // A key typed into a field from the keyboard.
    void field_typed(uint8_t c) {
        if (screen_ != Screen::field) return;
        if (c == key_enter || c == key_esc)
            name_field_ = false;
        else if (c >= 32)
            initials_.typed(char(c));
    }

    // A key of the keyboard that steers or clicks on this screen; false when it is an
    // ordinary key (it then goes to the buffer as it always did).
    bool steering_key(SteeringKey k, bool down, bool repeat, PcInput& sink) {
        if (!down && let_go(source_of(k), sink)) return true;
        if (screen_ == Screen::play) {
            if (k == SteeringKey::space) {
                if (!repeat) press(source_of(k), 0, down, sink);
                return true;
            }
            if (k == SteeringKey::enter) return false;
            set_direction(Steering::keys, direction_of(k), down);
            return true;
        }
        if (screen_ == Screen::title) {
            if (k == SteeringKey::left || k == SteeringKey::right) {
                if (down) step_title(sink, k == SteeringKey::right);
                return true;
            }
            if (k == SteeringKey::enter) {
                if (!repeat) click_title(source_of(k), down, sink);
                return true;
            }
        }
        return false;
    }

    // A button of a gamepad went down or up.
    void pad_button(PadButton b, bool down, PcInput& sink) {
        unsigned dir = b == PadButton::up      ? Steering::up
                       : b == PadButton::down  ? Steering::down
                       : b == PadButton::left  ? Steering::left
                       : b == PadButton::right ? Steering::right
                                               : 0;
        if (!down && let_go(source_of(b), sink)) return;
        switch (screen_) {
        case Screen::play:
            if (dir)
                set_direction(Steering::pad, dir, down);
            else if (b == PadButton::a || b == PadButton::fire)
                press(source_of(b), 0, down, sink);
            else if (b == PadButton::start)
                press(source_of(b), 1, down, sink);
            else if (b == PadButton::back && down)
                sink.key(key_esc);
            break;
        case Screen::waiting:
        case Screen::other:
            // The pause ends with a click; the end of the game waits for any key.
            if (b == PadButton::start && screen_ == Screen::waiting)
                press(source_of(b), 1, down, sink);
            if (down && !dir) sink.key(b == PadButton::back ? key_esc : key_enter);
            break;
        case Screen::title:
            if (b == PadButton::left || b == PadButton::right) {
                if (down) step_title(sink, b == PadButton::right);
            } else if (b == PadButton::a || b == PadButton::start) {
                click_title(source_of(b), down, sink);
            } else if (b == PadButton::back && down) {
                sink.key(key_esc);
            }
            break;
        case Screen::field:
            if (!down) break;
            if (b == PadButton::a || b == PadButton::start) {
                name_field_ = false;
                sink.key(key_enter);
            } else if (b == PadButton::back || b == PadButton::b) {
                name_field_ = false;
                sink.key(key_esc);
            } else if (name_field_ && dir) {
                std::string keys = dir == Steering::up     ? initials_.change(true)
                                   : dir == Steering::down ? initials_.change(false)
                                                           : initials_.move(dir == Steering::right);
                for (char c : keys)
                    sink.key(uint8_t(c));
            }
            break;
        case Screen::text:
            if (!down) break;
            if (table_after_) {
                sink.key(key_esc); // the table waits for Esc: any button
            } else if (dir) {
                sink.extended_key(dir == Steering::up     ? scan_up
                                  : dir == Steering::down ? scan_down
                                  : dir == Steering::left ? scan_left
                                                          : scan_right);
            } else if (b == PadButton::a || b == PadButton::start) {
                sink.key(key_enter);
            } else if (b == PadButton::back || b == PadButton::b) {
                sink.key(key_esc);
            }
            break;
        }
    }

    // A stick's deflection (-1..1 each way, y down). In play it steers; elsewhere a push
    // past half way is a D-pad press, and coming back releases it.
    void pad_stick(double x, double y, PcInput& sink) {
        if (screen_ == Screen::play) {
            steering_.set_stick(x, y);
            return;
        }
        steering_.set_stick(0, 0);
        unsigned now = 0;
        if (x < -0.5) now |= Steering::left;
        if (x > 0.5) now |= Steering::right;
        if (y < -0.5) now |= Steering::up;
        if (y > 0.5) now |= Steering::down;
        for (unsigned bit : {Steering::left, Steering::right, Steering::up, Steering::down}) {
            if ((now & bit) != (stick_held_ & bit)) pad_button(button_of(bit), now & bit, sink);
        }
        stick_held_ = now;
    }

    // Machine time passed in play: the steering's motion, in mickeys.
    void advance(double seconds, int& mickeys_x, int& mickeys_y) {
        mickeys_x = mickeys_y = 0;
        if (screen_ != Screen::play) return;
        steering_.advance(seconds, mickeys_x, mickeys_y);
    }

  private:
    static unsigned direction_of(SteeringKey k) {
        return k == SteeringKey::up     ? Steering::up
               : k == SteeringKey::down ? Steering::down
               : k == SteeringKey::left ? Steering::left
                                        : Steering::right;
    }
    static PadButton button_of(unsigned bit) {
        return bit == Steering::left    ? PadButton::left
               : bit == Steering::right ? PadButton::right
               : bit == Steering::up    ? PadButton::up
                                        : PadButton::down;
    }
    void set_direction(Steering::Source source, unsigned dir, bool down) {
        unsigned h = steering_.held(source);
        steering_.set_held(source, down ? h | dir : h & ~dir);
    }
    void step_title(PcInput& sink, bool right) {
        int x, y;
        sink.pointer_at(x, y);
        sink.pointer_to(title_step(x, y, right), title_button_y);
    }
    // A click where the pointer is; off the band it first goes to PLAY, so that a click
    // from the pad or the keys always means a button, and the first one starts a game.
    void click_title(int source, bool down, PcInput& sink) {
        if (down) {
            int x, y;
            sink.pointer_at(x, y);
            if (y < title_band_top) {
                x = title_button_centre(title_play_button);
                sink.pointer_to(x, title_button_y);
            }
            title_pressed(x);
        }
        press(source, 0, down, sink);
    }

    // The mouse button each key and pad button holds down, plus one (0: none). Its
    // release lets go of that button on whatever screen it comes: a pause or the end of
    // a game that begins while fire is held must not leave the button down for good.
    static constexpr int key_sources = 2; // Space and Enter
    static int source_of(SteeringKey k) {
        return k == SteeringKey::space ? 0 : k == SteeringKey::enter ? 1 : -1;
    }
    static int source_of(PadButton b) { return key_sources + int(b); }
    void press(int source, int button, bool down, PcInput& sink) {
        if (source >= 0) holds_[size_t(source)] = uint8_t(down ? button + 1 : 0);
        sink.button(button, down);
    }
    bool let_go(int source, PcInput& sink) {
        if (source < 0 || holds_[size_t(source)] == 0) return false;
        int button = holds_[size_t(source)] - 1;
        holds_[size_t(source)] = 0;
        sink.button(button, false);
        return true;
    }

    Screen screen_ = Screen::other;
    Steering steering_;
    Initials initials_;
    unsigned stick_held_ = 0;
    std::array<uint8_t, key_sources + int(PadButton::other) + 1> holds_{};
    int fields_seen_ = 0;
    bool name_field_ = false;
    bool table_after_ = false;
};

} // namespace machine::front
