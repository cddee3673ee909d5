// The pads and the keys that steer, turned into the PC's mouse and keys: the mouse's speed with its
// fraction carried, velocity steering, the title's pointer stepping from button to
// button, initials entered as an arcade takes them, and which screen takes what.
#include "machine/front/pads_and_keys.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

#include "machine/front/mouse_speed.h"
#include "machine/front/screen.h"
#include "machine/front/steering.h"

namespace {

using namespace machine::front;

TEST(MotionScale, NoFractionIsLostHoweverSlow) {
    MotionScale s;
    s.set_factor(0.1);
    long total = 0;
    for (int i = 0; i < 1000000; ++i) {
        int x, y;
        s.scale(1, 0, x, y);
        total += x;
    }
    EXPECT_EQ(total, 100000);
    // Back the other way the carried fraction counts too: 25 tenths back leave -2 and a half.
    long back = 0;
    for (int i = 0; i < 25; ++i) {
        int x, y;
        s.scale(-1, 0, x, y);
        back += x;
    }
    EXPECT_EQ(back, -2);
}

TEST(MotionScale, FractionalCountsAddUp) {
    MotionScale s;
    s.set_factor(1.0 / 3); // the speed 1 at the default window, three times the picture
    int x = 0, y = 0, sum_x = 0, sum_y = 0;
    for (int i = 0; i < 303; ++i) { // 50.5 and -25.25 mickeys
        s.scale(0.5, -0.25, x, y);  // a touchpad's or Wayland's parts of a count
        sum_x += x;
        sum_y += y;
    }
    EXPECT_EQ(sum_x, 50);
    EXPECT_EQ(sum_y, -25);
}

TEST(MouseSpeed, SpeedOneFollowsThePicturesScale) {
    EXPECT_DOUBLE_EQ(mickeys_per_count(1.0, 960), 1.0 / 3);
    EXPECT_DOUBLE_EQ(mickeys_per_count(1.0, 720, 200), 200.0 / 720); // down: 200 rows
    EXPECT_DOUBLE_EQ(mickeys_per_count(2.0, 1440), 2.0 * 320 / 1440);
    EXPECT_DOUBLE_EQ(mickeys_per_count(0.5, 0), 0.5); // no window: counts as they come
    MotionScale s;
    s.set_factors(mickeys_per_count(1.0, 960), mickeys_per_count(1.0, 720, 200));
    int x, y;
    s.scale(96, 72, x, y); // a tenth of the picture each way
    EXPECT_EQ(x, 32);
    EXPECT_EQ(y, 20);
}

TEST(MouseSpeed, StepsStopAtTheEnds) {
    EXPECT_DOUBLE_EQ(mouse_speed_step(1.0, true), 1.1);
    EXPECT_DOUBLE_EQ(mouse_speed_step(1.0, false), 0.9);
    EXPECT_DOUBLE_EQ(mouse_speed_step(1.05, true), 1.1); // from between two steps
    EXPECT_DOUBLE_EQ(mouse_speed_step(1.05, false), 1.0);
    EXPECT_DOUBLE_EQ(mouse_speed_step(10, true), 10);
    EXPECT_DOUBLE_EQ(mouse_speed_step(0.1, false), 0.1);
    EXPECT_EQ(speed_text(1.25), "1.25");
    EXPECT_EQ(speed_text(2.0), "2");
    EXPECT_EQ(speed_text(0.1), "0.1");
}

TEST(Steering, TheSticksDeadZoneIsRoundThenACurveToFullDeflection) {
    EXPECT_EQ(stick_response(0.2, 0.2), 0);
    EXPECT_DOUBLE_EQ(stick_response(1.0, 0.2), 1.0);
    EXPECT_DOUBLE_EQ(stick_response(1.4, 0.2), 1.0); // a square gate's corner
    EXPECT_GT(stick_response(0.5, 0.2), 0.25);       // half a push: a usable speed
    EXPECT_LT(stick_response(0.25, 0.2), 0.05);      // fine near the middle
    Steering s;
    s.set_dead_zone(0.2);
    s.set_stick(0.19, 0);
    EXPECT_FALSE(s.moving());
    s.set_stick(0.15, 0.15); // inside the zone on each axis, outside it as a push
    EXPECT_TRUE(s.moving());
    EXPECT_TRUE(s.outside_dead_zone(0.15, 0.15));
    EXPECT_FALSE(s.outside_dead_zone(0.14, 0.14));
}

// Over a second after the first tenth, frame by frame: the distance the target goes
// whichever way it is sent, from the stick and from the keys and the D-pad.
double speed_over_a_second(Steering& s) {
    int x, y;
    for (int step = 0; step < 20; ++step) // the keys' ramp to the top speed
        s.advance(0.01, x, y);
    int total_x = 0, total_y = 0;
    for (int frame = 0; frame < 70; ++frame) {
        s.advance(1 / machine::retrace_hz, x, y);
        total_x += x;
        total_y += y;
        EXPECT_LE(std::abs(x), 6) << "never faster than the shooter, six pixels a frame";
    }
    return std::hypot(total_x, total_y);
}

TEST(Steering, EveryWayAtTheTopSpeedAtFullDeflection) {
    struct Case {
        const char* what;
        double stick_x, stick_y;
        unsigned keys, pad;
    } cases[] = {
        {"the stick straight", 1.0, 0, 0, 0},
        {"the stick diagonal, a round gate", M_SQRT1_2, -M_SQRT1_2, 0, 0},
        {"the stick diagonal, a square gate", 1.0, 1.0, 0, 0},
        {"a key straight", 0, 0, Steering::left, 0},
        {"two keys diagonal", 0, 0, Steering::right | Steering::up, 0},
        {"the D-pad diagonal", 0, 0, 0, Steering::left | Steering::down},
        {"a key and the D-pad diagonal", 0, 0, Steering::right, Steering::down},
    };
    for (const Case& k : cases) {
        Steering s;
        s.set_dead_zone(0.2);
        s.set_stick(k.stick_x, k.stick_y);
        for (unsigned d : {Steering::left, Steering::right, Steering::up, Steering::down}) {
            if (k.keys & d) s.press(Steering::keys, d);
            if (k.pad & d) s.press(Steering::pad, d);
        }
        EXPECT_NEAR(speed_over_a_second(s), 420, 3) << k.what;
    }
    Steering s;
    s.set_stick(1.0, 0);
    s.set_speed(0.5);
    EXPECT_NEAR(speed_over_a_second(s), 210, 2) << "the pad speed";
}

// A key or a D-pad's direction tapped moves the target one or two pixels; held, it
// stands a moment, then reaches the top speed in about a tenth of a second. The path
// looks about once a millisecond.
TEST(Steering, ATapIsFineAimAndAHoldRampsToTheTopSpeed) {
    struct Case {
        int ms;
        int pixels;
    } taps[] = {{0, 1}, {30, 1}, {50, 1}, {65, 1}, {75, 2}, {100, 8}, {120, 15}, {200, 49}};
    for (const Case& t : taps) {
        Steering s;
        s.press(Steering::keys, Steering::right);
        int total = 0, x, y;
        for (int ms = 0; ms < t.ms; ++ms) {
            s.advance(0.001, x, y);
            total += x;
        }
        s.release(Steering::keys, Steering::right);
        s.advance(0.001, x, y);
        total += x;
        EXPECT_EQ(total, t.pixels) << "held " << t.ms << " ms";
    }
    // A second press while one is held is one more pixel, and the ramp goes on.
    Steering s;
    s.press(Steering::pad, Steering::up);
    int x, y;
    s.advance(0.2, x, y);
    s.press(Steering::keys, Steering::left);
    s.advance(0.01, x, y);
    EXPECT_EQ(x, -1 - 2) << "its first pixel and a hundredth of a second at full speed";
}

TEST(Steering, AHeldDirectionWinsOverTheStickAndStopLetsGo) {
    Steering s;
    s.set_stick(-1.0, 0);
    s.press(Steering::keys, Steering::right);
    double vx, vy;
    s.held_way(vx, vy);
    EXPECT_EQ(vx, 1.0);
    EXPECT_EQ(vy, 0.0);
    int x, y;
    s.advance(0.5, x, y);
    EXPECT_GT(x, 0);
    s.press(Steering::pad, Steering::left);
    s.held_way(vx, vy);
    EXPECT_EQ(vx, 0.0); // left and right together: no motion of their own
    s.stop();
    EXPECT_FALSE(s.moving());
}

TEST(TitleMenu, StepsGoFromButtonToButtonAndStopAtTheEnds) {
    struct Case {
        int x, y;
        bool right;
        int to;
    } cases[] =
        {
            {160, 100, true, 200}, // off the band: the nearest middle that way
            {160, 100, false, 120}, {120, 50, true, 200},   {121, 50, false, 120},
            {10, 50, false, 40},    {40, 188, true, 120},   {120, 188, true, 200},
            {280, 188, true, 280}, // the last button stays
            {40, 188, false, 40},  // and the first
            {200, 190, false, 120}, {319, 199, false, 200},
        };
    for (const Case& c : cases)
        EXPECT_EQ(title_step(c.x, c.y, c.right), c.to) << c.x << "," << c.y << " " << c.right;
}

// The game's field: overtypes at its position and wraps after the last letter.
struct Field {
    std::string slot = "   ";
    int pos = 0;
    void type(const std::string& keys) {
        for (char c : keys) {
            slot[size_t(pos)] = c;
            pos = (pos + 1) % 3;
        }
    }
};

TEST(Initials, UpDownAndLeftRightSpellANameWithKeysAlone) {
    Initials in;
    in.begin();
    Field f;
    f.type(in.change(true)); // A
    EXPECT_EQ(f.slot, "A  ");
    EXPECT_EQ(f.pos, 0) << "the field's cursor stays on the letter";
    f.type(in.change(true)); // B
    f.type(in.move(true));
    EXPECT_EQ(f.pos, 1);
    f.type(in.change(false)); // Z, down from a blank
    f.type(in.change(false)); // Y
    f.type(in.move(true));
    f.type(in.move(true)); // past the end: back to the first
    EXPECT_EQ(f.pos, 0);
    f.type(in.move(false)); // and left from the first to the last
    EXPECT_EQ(f.pos, 2);
    f.type(in.change(true));
    EXPECT_EQ(f.slot, "BYA");
    EXPECT_EQ(f.pos, in.cursor());
    // A Z goes on to a blank and then to A again.
    Initials z;
    z.begin();
    Field g;
    g.type(z.change(false));
    g.type(z.change(true));
    EXPECT_EQ(g.slot, "   ");
    g.type(z.change(true));
    EXPECT_EQ(g.slot, "A  ");
}

TEST(Initials, KeysTypedElsewhereKeepTheLettersInStep) {
    Initials in;
    in.begin();
    Field f;
    f.type("Q");
    in.typed('Q');
    f.type(in.change(true)); // the second letter becomes A
    EXPECT_EQ(f.slot, "QA ");
    EXPECT_EQ(f.pos, 1);
}

// What the controls give the machine, as lines: "key 13", "ext 75", "press 0",
// "release 1", "to 120,188".
struct Recorder : PcInput {
    std::vector<std::string> out;
    int x = 160, y = 100;
    void key(uint8_t c) override { out.push_back("key " + std::to_string(c)); }
    void extended_key(uint8_t s) override { out.push_back("ext " + std::to_string(s)); }
    void button(int b, bool down) override {
        out.push_back(std::string(down ? "press " : "release ") + std::to_string(b));
    }
    void pointer_to(int px, int py) override {
        x = px;
        y = py;
        out.push_back("to " + std::to_string(px) + "," + std::to_string(py));
    }
    void pointer_at(int& px, int& py) override {
        px = x;
        py = y;
    }
    std::vector<std::string> take() { return std::exchange(out, {}); }
};

using Lines = std::vector<std::string>;

TEST(PadsAndKeys, InPlayTheArrowsSteerAndSpaceFiresWithoutAKey) {
    PadsAndKeys c;
    Recorder r;
    c.screen_is(Screen::play);
    EXPECT_TRUE(c.steering_key(SteeringKey::right, true, false, r));
    EXPECT_TRUE(c.steering_key(SteeringKey::right, true, true, r)); // the repeat too
    EXPECT_TRUE(c.steering_key(SteeringKey::space, true, false, r));
    EXPECT_TRUE(c.steering_key(SteeringKey::space, true, true, r));
    EXPECT_TRUE(c.steering_key(SteeringKey::space, false, false, r));
    EXPECT_EQ(r.take(), (Lines{"press 0", "release 0"})) << "no key reaches the buffer";
    int x, y;
    c.advance(1.0, x, y);
    EXPECT_NEAR(x, 1 + 420 * held_distance(1.0), 1) << "its first pixel, then the ramp";
    EXPECT_EQ(y, 0);
    // The game stops for the key after the last man: nothing steers.
    c.screen_is(Screen::key_wait);
    c.advance(1.0, x, y);
    EXPECT_EQ(x, 0);
}

// One press of a key or a pad's button on a screen, then the screen changes while it is
// held: its host's repeats (a second press without a release, for a pad) and the repeats
// the keyboard would make do nothing there, its release only lets go of the button it
// held, and only a new press counts.
TEST(PadsAndKeys, HeldWhenTheScreenChangesItDoesNothingThereUntilPressedAgain) {
    struct Input {
        bool key;
        SteeringKey k;
        PadButton b;
    };
    auto key = [](SteeringKey k) { return Input{true, k, PadButton::other}; };
    auto pad = [](PadButton b) { return Input{false, SteeringKey::up, b}; };
    struct Case {
        const char* what;
        Input input;
        Screen from, to;
        Lines released, again;
    } cases[] = {
        {"Space held through the last man",
         key(SteeringKey::space),
         Screen::play,
         Screen::key_wait,
         {"release 0"},
         {"key 32"}},
        {"Right held through the last man",
         key(SteeringKey::right),
         Screen::play,
         Screen::key_wait,
         {},
         {"ext 77"}},
        {"Right held into the name",
         key(SteeringKey::right),
         Screen::key_wait,
         Screen::field,
         {},
         {"ext 77"}},
        {"Right held into a pause", key(SteeringKey::right), Screen::play, Screen::pause, {}, {}},
        {"Right held from a pause into play",
         key(SteeringKey::right),
         Screen::pause,
         Screen::play,
         {},
         {}},
        {"Enter held from the title into the options",
         key(SteeringKey::enter),
         Screen::title,
         Screen::text,
         {"release 0"},
         {"key 13"}},
        {"Down held from the options into the title",
         key(SteeringKey::down),
         Screen::text,
         Screen::title,
         {},
         {"ext 80"}},
        {"A held through the last man",
         pad(PadButton::a),
         Screen::play,
         Screen::key_wait,
         {"release 0"},
         {"key 13"}},
        {"Start held into the pause",
         pad(PadButton::start),
         Screen::play,
         Screen::pause,
         {"release 1"},
         {"press 1"}},
        {"the D-pad held through the last man",
         pad(PadButton::left),
         Screen::play,
         Screen::key_wait,
         {},
         {"key 13"}},
        {"the D-pad held into the name",
         pad(PadButton::up),
         Screen::key_wait,
         Screen::field,
         {},
         {"key 65", "key 32", "key 32"}},
        {"the D-pad held from the options into the name",
         pad(PadButton::down),
         Screen::text,
         Screen::field,
         {},
         {"key 90", "key 32", "key 32"}},
    };
    for (const Case& k : cases) {
        PadsAndKeys c;
        Recorder r;
        auto act = [&](bool down, bool repeat) {
            if (k.input.key)
                c.steering_key(k.input.k, down, repeat, r);
            else
                c.pad_button(k.input.b, down, r);
        };
        c.screen_is(k.from);
        act(true, false);
        r.take();
        c.screen_is(k.to);
        for (int i = 0; i < 20; ++i) {
            act(true, true);
            c.tick(0.1, r);
        }
        int x, y;
        c.advance(0.5, x, y);
        EXPECT_EQ(r.take(), Lines{}) << k.what << ": held";
        EXPECT_EQ(x, 0) << k.what;
        EXPECT_EQ(y, 0) << k.what;
        act(false, false);
        EXPECT_EQ(r.take(), k.released) << k.what << ": let go";
        act(true, false);
        EXPECT_EQ(r.take(), k.again) << k.what << ": pressed again";
        if (k.to == Screen::play) {
            c.advance(0.5, x, y);
            EXPECT_NE(x, 0) << k.what << ": pressed again, it steers";
        }
    }
}

// The right button's click in play pauses the game at its next frame: what the keys and
// the pads steer with stops at the click, and is still stale when play goes on.
TEST(PadsAndKeys, ThePauseClickStopsTheSteeringAtOnce) {
    PadsAndKeys c;
    Recorder r;
    c.screen_is(Screen::play);
    c.steering_key(SteeringKey::right, true, false, r);
    c.pad_button(PadButton::up, true, r);
    int x, y;
    c.advance(0.1, x, y);
    EXPECT_GT(x, 0);
    c.pause_clicked();
    c.advance(0.1, x, y);
    EXPECT_EQ(x, 0) << "the frames before the game sees the click";
    EXPECT_EQ(y, 0);
    c.screen_is(Screen::pause);
    c.screen_is(Screen::play);
    c.advance(0.5, x, y);
    EXPECT_EQ(x, 0) << "after the pause, with the key still held";
    EXPECT_EQ(y, 0);
    c.steering_key(SteeringKey::right, false, false, r);
    c.steering_key(SteeringKey::right, true, false, r);
    c.advance(0.1, x, y);
    EXPECT_GT(x, 0);
    EXPECT_EQ(y, 0) << "the pad's Up was not pressed again";
}

TEST(PadsAndKeys, AStickPushedWhenTheScreenChangesWaitsForTheMiddle) {
    PadsAndKeys c;
    Recorder r;
    c.screen_is(Screen::play);
    c.pad_stick(1.0, 0, r);
    c.screen_is(Screen::key_wait); // the last man lost with the stick pushed
    c.pad_stick(0.9, 0, r);
    c.pad_stick(1.0, 0.2, r);
    EXPECT_EQ(r.take(), Lines{});
    c.pad_stick(0.05, 0, r); // back in the middle
    c.pad_stick(0.9, 0, r);
    EXPECT_EQ(r.take(), Lines{"key 13"}) << "a push ends the wait";
    // Through a pause: pushed before, it does not steer after until it has come back.
    c.screen_is(Screen::play);
    c.pad_stick(0, 0, r);
    c.pad_stick(1.0, 0, r);
    c.screen_is(Screen::pause);
    c.screen_is(Screen::play);
    c.pad_stick(1.0, 0, r);
    int x, y;
    c.advance(0.5, x, y);
    EXPECT_EQ(x, 0);
    c.pad_stick(0, 0, r);
    c.pad_stick(1.0, 0, r);
    c.advance(0.5, x, y);
    EXPECT_GT(x, 100);
}

// A direction held repeats where a PC's keyboard would: on the options and in the name,
// after 0.4 s and then ten times a second, from the keys (their host's repeats ignored)
// and from the pad alike; nowhere else.
TEST(PadsAndKeys, HeldDirectionsRepeatAsAPcKeyboardDoes) {
    PadsAndKeys c;
    Recorder r;
    c.screen_is(Screen::text);
    c.steering_key(SteeringKey::down, true, false, r);
    EXPECT_EQ(r.take(), Lines{"ext 80"});
    c.steering_key(SteeringKey::down, true, true, r); // the host's own repeat
    c.tick(0.39, r);
    EXPECT_EQ(r.take(), Lines{});
    c.tick(0.01, r);
    EXPECT_EQ(r.take(), Lines{"ext 80"}) << "at 0.4 s";
    c.tick(0.25, r);
    EXPECT_EQ(r.take(), (Lines{"ext 80", "ext 80"})) << "ten a second";
    c.steering_key(SteeringKey::down, false, false, r);
    c.tick(1.0, r);
    EXPECT_EQ(r.take(), Lines{});
    // The D-pad in the name: the letter goes on changing.
    c.screen_is(Screen::key_wait);
    c.screen_is(Screen::field);
    c.pad_button(PadButton::up, true, r);
    c.tick(0.45, r);
    EXPECT_EQ(r.take(), (Lines{"key 65", "key 32", "key 32", "key 66", "key 32", "key 32"}));
    c.pad_button(PadButton::up, false, r);
    // On the title and in play, nothing repeats.
    c.screen_is(Screen::title);
    c.steering_key(SteeringKey::right, true, false, r);
    c.tick(1.0, r);
    EXPECT_EQ(r.take(), Lines{"to 200,188"});
}

TEST(PadsAndKeys, ThePauseKeyIsTheRightButtonInPlayAndNoKey) {
    PadsAndKeys c;
    Recorder r;
    c.screen_is(Screen::play);
    EXPECT_TRUE(c.steering_key(SteeringKey::pause, true, false, r));
    EXPECT_TRUE(c.steering_key(SteeringKey::pause, true, true, r));
    c.screen_is(Screen::pause);
    EXPECT_TRUE(c.pause_key_held()) << "its letter is no key while it is held";
    EXPECT_TRUE(c.steering_key(SteeringKey::pause, false, false, r));
    EXPECT_TRUE(c.steering_key(SteeringKey::pause, true, false, r)); // goes on
    EXPECT_TRUE(c.steering_key(SteeringKey::pause, false, false, r));
    EXPECT_EQ(r.take(), (Lines{"press 1", "release 1", "press 1", "release 1"}));
    for (Screen s : {Screen::title, Screen::key_wait, Screen::field, Screen::text}) {
        c.screen_is(s);
        EXPECT_FALSE(c.steering_key(SteeringKey::pause, true, false, r)) << int(s);
    }
    EXPECT_EQ(r.take(), Lines{});
}

TEST(PadsAndKeys, TheTitleTakesLeftRightAndEnterAsThePointersSteps) {
    PadsAndKeys c;
    Recorder r;
    c.screen_is(Screen::title);
    EXPECT_TRUE(c.steering_key(SteeringKey::right, true, false, r));
    EXPECT_TRUE(c.steering_key(SteeringKey::right, false, false, r));
    EXPECT_TRUE(c.steering_key(SteeringKey::right, true, false, r));
    EXPECT_TRUE(c.steering_key(SteeringKey::enter, true, false, r));
    EXPECT_TRUE(c.steering_key(SteeringKey::enter, false, false, r));
    EXPECT_EQ(r.take(), (Lines{"to 200,188", "to 280,188", "press 0", "release 0"}));
    c.steering_key(SteeringKey::up, true, false, r);
    c.steering_key(SteeringKey::space, true, false, r);
    EXPECT_EQ(r.take(), (Lines{"ext 72", "key 32"})) << "plain keys";
}

TEST(PadsAndKeys, APadClickOffTheBandGoesToPlayFirst) {
    PadsAndKeys c;
    Recorder r;
    r.x = 250;
    r.y = 50;
    c.screen_is(Screen::title);
    c.pad_button(PadButton::a, true, r);
    c.pad_button(PadButton::a, false, r);
    EXPECT_EQ(r.take(), (Lines{"to 120,188", "press 0", "release 0"}));
}

TEST(PadsAndKeys, ThePadOnEveryScreen) {
    struct Case {
        Screen screen;
        PadButton button;
        Lines down, up;
    } cases[] = {
        {Screen::play, PadButton::a, {"press 0"}, {"release 0"}},
        {Screen::play, PadButton::fire, {"press 0"}, {"release 0"}},
        {Screen::play, PadButton::start, {"press 1"}, {"release 1"}},
        {Screen::play, PadButton::back, {"key 27"}, {}},
        {Screen::play, PadButton::up, {}, {}},                         // steers
        {Screen::pause, PadButton::start, {"press 1"}, {"release 1"}}, // no Enter with it
        {Screen::pause, PadButton::x, {}, {}},
        {Screen::pause, PadButton::up, {}, {}},
        {Screen::pause, PadButton::back, {"key 27"}, {}},
        {Screen::key_wait, PadButton::start, {"key 13"}, {}},
        {Screen::key_wait, PadButton::x, {"key 13"}, {}},
        {Screen::key_wait, PadButton::back, {"key 27"}, {}},
        {Screen::key_wait, PadButton::up, {"key 13"}, {}}, // any button: the D-pad too
        {Screen::key_wait, PadButton::right, {"key 13"}, {}},
        {Screen::title, PadButton::back, {"key 27"}, {}},
        {Screen::text, PadButton::left, {"ext 75"}, {}},
        {Screen::text, PadButton::down, {"ext 80"}, {}},
        {Screen::text, PadButton::a, {"key 13"}, {}},
        {Screen::text, PadButton::b, {"key 27"}, {}},
        {Screen::field, PadButton::a, {"key 13"}, {}},
        {Screen::field, PadButton::up, {"key 65", "key 32", "key 32"}, {}},
        {Screen::field, PadButton::right, {"key 32"}, {}},
        {Screen::other, PadButton::a, {}, {}},
    };
    for (const Case& k : cases) {
        PadsAndKeys c;
        Recorder r;
        if (k.screen == Screen::field) c.screen_is(Screen::key_wait); // the name follows a game
        c.screen_is(k.screen);
        c.pad_button(k.button, true, r);
        EXPECT_EQ(r.take(), k.down) << int(k.screen) << " " << int(k.button);
        c.pad_button(k.button, false, r);
        EXPECT_EQ(r.take(), k.up) << int(k.screen) << " " << int(k.button) << " up";
    }
}

TEST(PadsAndKeys, TheDateFieldTakesOnlyEnterAndTheTableAnyButton) {
    PadsAndKeys c;
    Recorder r;
    c.screen_is(Screen::key_wait);
    c.screen_is(Screen::field);
    c.pad_button(PadButton::up, true, r);
    c.pad_button(PadButton::up, false, r);
    c.pad_button(PadButton::a, true, r); // the name is done: the date follows
    c.pad_button(PadButton::a, false, r);
    EXPECT_EQ(r.take(), (Lines{"key 65", "key 32", "key 32", "key 13"}));
    c.pad_button(PadButton::up, true, r);
    c.pad_button(PadButton::up, false, r);
    EXPECT_EQ(r.take(), Lines{}) << "the date is not spelt letter by letter";
    c.pad_button(PadButton::a, true, r);
    c.pad_button(PadButton::a, false, r);
    c.screen_is(Screen::text); // the table, waiting for Esc
    c.pad_button(PadButton::x, true, r);
    c.pad_button(PadButton::x, false, r);
    EXPECT_EQ(r.take(), (Lines{"key 13", "key 27"}));
    // From the title, SCORES shows the table: any button leaves it; OPTIONS does not.
    c.screen_is(Screen::title);
    c.title_pressed(200);
    c.screen_is(Screen::text);
    c.pad_button(PadButton::a, true, r);
    c.pad_button(PadButton::a, false, r);
    c.screen_is(Screen::title);
    c.title_pressed(40);
    c.screen_is(Screen::text);
    c.pad_button(PadButton::a, true, r);
    EXPECT_EQ(r.take(), (Lines{"key 27", "key 13"}));
}

TEST(PadsAndKeys, TheStickInTheMenusIsADpad) {
    PadsAndKeys c;
    Recorder r;
    r.x = 40;
    r.y = 188;
    c.screen_is(Screen::title);
    c.pad_stick(0.9, 0.1, r);
    c.pad_stick(0.95, 0.0, r); // still pushed: no second step
    c.pad_stick(0.1, 0.0, r);
    c.pad_stick(0.8, 0.0, r);
    EXPECT_EQ(r.take(), (Lines{"to 120,188", "to 200,188"}));
}

TEST(Screens, WhatTheMachineShowsSaysWhichScreenItIs) {
    using machine::Waiting;
    EXPECT_EQ(screen_of(true, Waiting::nothing, 0x13, false, false), Screen::play);
    EXPECT_EQ(screen_of(true, Waiting::pause, 0x13, false, false), Screen::pause);
    EXPECT_EQ(screen_of(true, Waiting::key, 0x13, false, false), Screen::key_wait);
    EXPECT_EQ(screen_of(false, Waiting::key, 0x13, false, false), Screen::key_wait); // after Esc
    EXPECT_EQ(screen_of(false, Waiting::nothing, 0x13, true, false), Screen::title);
    EXPECT_EQ(screen_of(false, Waiting::nothing, 0x13, false, false), Screen::other);
    EXPECT_EQ(screen_of(false, Waiting::name, 1, false, true), Screen::field);
    EXPECT_EQ(screen_of(false, Waiting::nothing, 1, false, false), Screen::text);
}

} // namespace
