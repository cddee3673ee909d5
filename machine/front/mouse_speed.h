// The mouse's speed in play: host counts into mickeys by a factor, the fraction carried
// from one motion to the next so that slow motion is never lost. Speed 1 moves the
// shooter's target under the hand as the pointer moves on the title at the picture's
// scale: a count is then 1/scale of a mickey (a mickey is a pixel in play). Shared by
// the window and the page; neither SDL nor the browser here.
#pragma once
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

namespace machine::front {

// The steps `[` and `]` move through, and the range the settings accept.
constexpr std::array<double, 25> mouse_speed_steps = {
    0.1,  0.15, 0.2,  0.25, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1.0, 1.1,
    1.25, 1.5,  1.75, 2.0,  2.5, 3.0, 3.5, 4.0, 5.0, 6.0, 8.0, 10.0};
constexpr double lowest_mouse_speed = 0.1;
constexpr double highest_mouse_speed = 10.0;

// The next step above (`up`) or below the speed, staying at the ends.
inline double mouse_speed_step(double speed, bool up) {
    if (up) {
        for (double s : mouse_speed_steps)
            if (s > speed + 1e-9) return s;
        return mouse_speed_steps.back();
    }
    for (auto it = mouse_speed_steps.rbegin(); it != mouse_speed_steps.rend(); ++it)
        if (*it < speed - 1e-9) return *it;
    return mouse_speed_steps.front();
}

// "1.25", "0.1", "2": as short as the value allows.
inline std::string speed_text(double speed) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f", speed);
    std::string s = text;
    while (s.back() == '0')
        s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s;
}

// Counts in, whole mickeys out. The fraction left over waits for the next motion, in
// either direction, so a million motions of a tenth of a mickey are a hundred thousand.
class MotionScale {
  public:
    // Mickeys per count, across and down.
    void set_factor(double factor) { factor_x_ = factor_y_ = factor; }
    void set_factors(double across, double down) {
        factor_x_ = across;
        factor_y_ = down;
    }

    void scale(double counts_x, double counts_y, int& mickeys_x, int& mickeys_y) {
        mickeys_x = take(carry_x_, counts_x, factor_x_);
        mickeys_y = take(carry_y_, counts_y, factor_y_);
    }
    // Motion from before the mouse was taken for play is not the player's aim.
    void drop_carry() { carry_x_ = carry_y_ = 0; }

  private:
    // The carry is counted in 2^-24 of a mickey, in whole numbers, so that adding up a
    // million small motions gathers no rounding error.
    static constexpr int64_t one = int64_t(1) << 24;
    static int take(int64_t& carry, double counts, double factor) {
        carry += std::llround(counts * factor * double(one));
        int64_t whole = carry / one; // toward zero: the fraction keeps its sign
        carry -= whole * one;
        return int(whole);
    }
    double factor_x_ = 1.0, factor_y_ = 1.0;
    int64_t carry_x_ = 0, carry_y_ = 0;
};

// Mickeys per count for a speed, with the picture `size` host units across (or down): at
// speed 1 a count moves the target as far as it moves the pointer over the picture, 320
// pixels across its width and 200 down its height (a mickey is a pixel in play).
inline double mickeys_per_count(double speed, double size, int screen_pixels = 320) {
    if (size <= 0) return speed;
    return speed * screen_pixels / size;
}

} // namespace machine::front
