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

// The keys of the keyboard that the path takes itself: the arrows, Space and Enter, which
// steer, fire or click where they do and are plain keys elsewhere, and the pause key (P,
// or Pause), the right button's click in play.
enum class SteeringKey { up, down, left, right, space, enter, pause };

// Every key and button here follows one rule: one that was down when the screen changed
// (play ended, a pause began or ended, the wait for a key, a field, the menus) does
// nothing on the new screen until it is let go and pressed again; all it still does is
// let go, when it comes up, of the mouse button it held down. A repeat of a key held is
// never a new press: where a PC's keyboard would repeat a direction (the options, the
// name), it repeats here at the keyboard's own pace, from any hand.
class PadsAndKeys {
  public:
    // A PC keyboard's repeat: the first after this long, then this often.
    static constexpr double repeat_delay = 0.4;
    static constexpr double repeat_interval = 0.1;
    // A push of the stick past this share of its travel is a D-pad press in the menus.
    static constexpr double stick_press = 0.5;

    Steering& steering() { return steering_; }

    // The screen the events that follow meet. Whatever is held goes stale and lets go of
    // its steering; a field that begins starts its initials afresh.
    void screen_is(Screen screen) {
        if (screen == screen_) return;
        all_go_stale();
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

    // The right button went down in play, from whatever hand: the game pauses at its
    // next frame, and what steers stops now, not a frame or two later.
    void pause_clicked() {
        if (screen_ == Screen::play) all_go_stale();
    }
    // The window or the page lost the focus: what was held comes up elsewhere, unseen (the
    // capture lets go of the mouse's buttons itself).
    void focus_lost() {
        held_ = 0;
        holds_.fill(0);
        repeat_ = Repeat{};
        steering_.stop();
        stick_stale_ = steering_.outside_dead_zone(stick_x_, stick_y_);
        stick_held_ = 0;
    }

    // The pause key is down, whatever the screen: what it types is not a key.
    bool pause_key_held() const { return held_ & bit(source_of(SteeringKey::pause)); }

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

    // A key that steers, fires or clicks went down (`repeat`: the host repeats it) or up.
    // False only for the pause key where it is not the pause (it is then the key it
    // types, if any).
    bool steering_key(SteeringKey k, bool down, bool repeat, PcInput& sink) {
        int s = source_of(k);
        if (k == SteeringKey::pause && screen_ != Screen::play && screen_ != Screen::pause &&
            !(held_ & bit(s)))
            return false;
        if (!down) {
            released(s, sink);
            return true;
        }
        if (repeat || (held_ & bit(s))) return true; // never a new press
        held_ |= bit(s);
        switch (screen_) {
        case Screen::play:
            if (k == SteeringKey::space) {
                press(s, 0, sink);
            } else if (k == SteeringKey::pause) {
                press(s, 1, sink);
                pause_clicked();
            } else if (k == SteeringKey::enter) {
                plain_key(key_enter, sink);
            } else {
                set_direction(Steering::keys, direction_of(k), true);
            }
            break;
        case Screen::pause:
            if (k == SteeringKey::pause) press(s, 1, sink); // the click that goes on
            break; // the keys of play do nothing while it stands still
        case Screen::title:
            if (k == SteeringKey::left || k == SteeringKey::right)
                step_title(sink, k == SteeringKey::right);
            else if (k == SteeringKey::enter)
                click_title(s, sink);
            else
                plain_steering_key(k, sink);
            break;
        default:
            plain_steering_key(k, sink);
            if (k != SteeringKey::space && k != SteeringKey::enter &&
                (screen_ == Screen::text || screen_ == Screen::field))
                repeat_from(s, Repeat::key, scan_of(k));
            break;
        }
        return true;
    }

    // A button of a gamepad went down or up.
    void pad_button(PadButton b, bool down, PcInput& sink) {
        int s = source_of(b);
        if (!down) {
            released(s, sink);
            return;
        }
        if (held_ & bit(s)) return;
        held_ |= bit(s);
        pad_pressed(b, s, sink);
    }

    // A stick's deflection (-1..1 each way, y down). In play it steers; elsewhere a push
    // past half way is a D-pad press, and coming back releases it. A stick pushed when the
    // screen changed does nothing until it is back in its dead zone.
    void pad_stick(double x, double y, PcInput& sink) {
        stick_x_ = x;
        stick_y_ = y;
        if (stick_stale_) {
            if (!steering_.outside_dead_zone(x, y)) stick_stale_ = false;
            return;
        }
        if (screen_ == Screen::play) {
            steering_.set_stick(x, y);
            return;
        }
        steering_.set_stick(0, 0);
        unsigned now = 0;
        if (x < -stick_press) now |= Steering::left;
        if (x > stick_press) now |= Steering::right;
        if (y < -stick_press) now |= Steering::up;
        if (y > stick_press) now |= Steering::down;
        for (unsigned d : {Steering::left, Steering::right, Steering::up, Steering::down}) {
            if ((now & d) == (stick_held_ & d)) continue;
            int s = stick_source(d);
            if (now & d) {
                held_ |= bit(s);
                pad_pressed(button_of(d), s, sink);
            } else {
                released(s, sink);
            }
        }
        stick_held_ = now;
    }

    // Machine time passed: the repeat of a direction held, where it repeats.
    void tick(double seconds, PcInput& sink) {
        if (repeat_.kind == Repeat::none) return;
        repeat_.elapsed += seconds;
        while (repeat_.kind != Repeat::none && repeat_.elapsed >= repeat_.due) {
            repeat_.due += repeat_interval;
            if (repeat_.kind == Repeat::key)
                sink.extended_key(repeat_.scan);
            else
                pad_direction(repeat_.button, sink);
        }
    }

    // Machine time passed in play: the steering's motion, in mickeys.
    void advance(double seconds, int& mickeys_x, int& mickeys_y) {
        mickeys_x = mickeys_y = 0;
        if (screen_ != Screen::play) return;
        steering_.advance(seconds, mickeys_x, mickeys_y);
    }

  private:
    // What is held, by source: the keys, the pad's buttons and the stick's four pushes in
    // the menus. A source held does nothing more until it is let go.
    static constexpr int key_sources = int(SteeringKey::pause) + 1;
    static constexpr int pad_sources = int(PadButton::other) + 1;
    static constexpr int sources = key_sources + pad_sources + 4;
    static int source_of(SteeringKey k) { return int(k); }
    static int source_of(PadButton b) { return key_sources + int(b); }
    static int stick_source(unsigned d) {
        return key_sources + pad_sources +
               (d == Steering::left    ? 0
                : d == Steering::right ? 1
                : d == Steering::up    ? 2
                                       : 3);
    }
    static uint32_t bit(int s) { return uint32_t(1) << s; }
    static_assert(sources <= 32);

    // A direction that repeats while held: a key's scan code, or a pad's direction.
    struct Repeat {
        enum Kind { none, key, pad } kind = none;
        int source = -1;
        uint8_t scan = 0; // an arrow key's
        PadButton button = PadButton::other;
        double elapsed = 0, due = 0;
    };
    void repeat_from(int source, Repeat::Kind kind, uint8_t scan,
                     PadButton button = PadButton::other) {
        repeat_ = Repeat{kind, source, scan, button, 0, repeat_delay};
    }

    // What is held stays held (its next press is the one after its release), and stops
    // steering; a stick pushed waits for its middle.
    void all_go_stale() {
        steering_.stop();
        repeat_ = Repeat{};
        if (steering_.outside_dead_zone(stick_x_, stick_y_)) stick_stale_ = true;
        stick_held_ = 0;
    }

    void released(int s, PcInput& sink) {
        held_ &= ~bit(s);
        let_go(s, sink);
        if (repeat_.source == s) repeat_ = Repeat{};
        if (screen_ != Screen::play) return;
        if (s < int(SteeringKey::space)) {
            set_direction(Steering::keys, direction_of(SteeringKey(s)), false);
        } else if (s >= key_sources && s < key_sources + pad_sources) {
            if (unsigned d = direction_of(PadButton(s - key_sources)))
                set_direction(Steering::pad, d, false);
        }
    }

    void pad_pressed(PadButton b, int s, PcInput& sink) {
        unsigned dir = direction_of(b);
        switch (screen_) {
        case Screen::play:
            if (dir)
                set_direction(Steering::pad, dir, true);
            else if (b == PadButton::a || b == PadButton::fire)
                press(s, 0, sink);
            else if (b == PadButton::start) {
                press(s, 1, sink);
                pause_clicked();
            } else if (b == PadButton::back)
                sink.key(key_esc);
            break;
        case Screen::pause:
            // The pause ends with a click, and adds no key; Back is Esc, as in play.
            if (b == PadButton::start)
                press(s, 1, sink);
            else if (b == PadButton::back)
                sink.key(key_esc);
            break;
        case Screen::key_wait:
            // The end of a game waits for any key: any button, a direction too.
            sink.key(b == PadButton::back ? key_esc : key_enter);
            break;
        case Screen::title:
            if (b == PadButton::left || b == PadButton::right)
                step_title(sink, b == PadButton::right);
            else if (b == PadButton::a || b == PadButton::start)
                click_title(s, sink);
            else if (b == PadButton::back)
                sink.key(key_esc);
            break;
        case Screen::field:
            if (b == PadButton::a || b == PadButton::start) {
                name_field_ = false;
                sink.key(key_enter);
            } else if (b == PadButton::back || b == PadButton::b) {
                name_field_ = false;
                sink.key(key_esc);
            } else if (name_field_ && dir) {
                pad_direction(b, sink);
                repeat_from(s, Repeat::pad, 0, b);
            }
            break;
        case Screen::text:
            if (table_after_) {
                sink.key(key_esc); // the table waits for Esc: any button
            } else if (dir) {
                pad_direction(b, sink);
                repeat_from(s, Repeat::pad, 0, b);
            } else if (b == PadButton::a || b == PadButton::start) {
                sink.key(key_enter);
            } else if (b == PadButton::back || b == PadButton::b) {
                sink.key(key_esc);
            }
            break;
        case Screen::other:
            break;
        }
    }

    // A pad's direction on the options (an arrow key) or in the name (a letter changed, or
    // the cursor moved): once at the press, and again at each repeat.
    void pad_direction(PadButton b, PcInput& sink) {
        unsigned dir = direction_of(b);
        if (screen_ == Screen::text) {
            sink.extended_key(scan_of(dir));
        } else if (screen_ == Screen::field && name_field_) {
            std::string keys = dir == Steering::up     ? initials_.change(true)
                               : dir == Steering::down ? initials_.change(false)
                                                       : initials_.move(dir == Steering::right);
            for (char c : keys)
                sink.key(uint8_t(c));
        }
    }

    // An arrow, Space or Enter where it is the key it always was.
    void plain_steering_key(SteeringKey k, PcInput& sink) {
        if (k == SteeringKey::space)
            plain_key(' ', sink);
        else if (k == SteeringKey::enter)
            plain_key(key_enter, sink);
        else if (k != SteeringKey::pause)
            sink.extended_key(scan_of(k));
    }
    void plain_key(uint8_t c, PcInput& sink) {
        field_typed(c);
        sink.key(c);
    }

    static unsigned direction_of(SteeringKey k) {
        return k == SteeringKey::up      ? Steering::up
               : k == SteeringKey::down  ? Steering::down
               : k == SteeringKey::left  ? Steering::left
               : k == SteeringKey::right ? Steering::right
                                         : 0;
    }
    static unsigned direction_of(PadButton b) {
        return b == PadButton::up      ? Steering::up
               : b == PadButton::down  ? Steering::down
               : b == PadButton::left  ? Steering::left
               : b == PadButton::right ? Steering::right
                                       : 0;
    }
    static uint8_t scan_of(unsigned dir) {
        return dir == Steering::up     ? scan_up
               : dir == Steering::down ? scan_down
               : dir == Steering::left ? scan_left
                                       : scan_right;
    }
    static uint8_t scan_of(SteeringKey k) { return scan_of(direction_of(k)); }
    static PadButton button_of(unsigned d) {
        return d == Steering::left    ? PadButton::left
               : d == Steering::right ? PadButton::right
               : d == Steering::up    ? PadButton::up
                                      : PadButton::down;
    }
    void set_direction(Steering::Source source, unsigned dir, bool down) {
        if (down)
            steering_.press(source, dir);
        else
            steering_.release(source, dir);
    }
    void step_title(PcInput& sink, bool right) {
        int x, y;
        sink.pointer_at(x, y);
        sink.pointer_to(title_step(x, y, right), title_button_y);
    }
    // A click where the pointer is; off the band it first goes to PLAY, so that a click
    // from the pad or the keys always means a button, and the first one starts a game.
    void click_title(int source, PcInput& sink) {
        int x, y;
        sink.pointer_at(x, y);
        if (y < title_band_top) {
            x = title_button_centre(title_play_button);
            sink.pointer_to(x, title_button_y);
        }
        title_pressed(x);
        press(source, 0, sink);
    }

    // The mouse button each source holds down, plus one (0: none). Its release lets go of
    // that button on whatever screen it comes: a pause or the end of a game that begins
    // while fire is held must not leave the button down for good.
    void press(int source, int button, PcInput& sink) {
        holds_[size_t(source)] = uint8_t(button + 1);
        sink.button(button, true);
    }
    void let_go(int source, PcInput& sink) {
        if (holds_[size_t(source)] == 0) return;
        int button = holds_[size_t(source)] - 1;
        holds_[size_t(source)] = 0;
        sink.button(button, false);
    }

    Screen screen_ = Screen::other;
    Steering steering_;
    Initials initials_;
    uint32_t held_ = 0;
    std::array<uint8_t, sources> holds_{};
    Repeat repeat_;
    double stick_x_ = 0, stick_y_ = 0; // the stick's deflection now
    unsigned stick_held_ = 0;          // its pushes in the menus
    bool stick_stale_ = false;
    int fields_seen_ = 0;
    bool name_field_ = false;
    bool table_after_ = false;
};

} // namespace machine::front
