// Steering by velocity: a stick's deflection, a D-pad or the arrow keys move the
// shooter's target at a speed, up to the shooter's own top speed, so the target never
// runs ahead of the shooter. The result is mickeys, as a mouse would give them (a mickey
// is a pixel in play), the fraction carried. Shared by the window and the page.
#pragma once
#include <algorithm>
#include <cmath>
#include <numbers>

#include "machine/front/mouse_speed.h"
#include "machine/video.h"

namespace machine::front {

// The shooter moves a pixel at each of the six steps of a frame: 420 pixels a second.
constexpr double shooter_top_speed = 6 * retrace_hz;

// Fine aim from the keys and the D-pad: a press moves the target one pixel at once; held,
// it stands until `hold_starts`, then its speed rises evenly to the top at `full_speed`.
// So a tap (up to about 75 ms) moves it one or two pixels, and a hold is at full speed
// within about a tenth of a second.
constexpr double hold_starts = 0.05;
constexpr double full_speed = 0.12;

// The distance a direction held for `t` seconds has gone beyond its first pixel, in
// seconds at the top speed.
inline double held_distance(double t) {
    constexpr double ramp = full_speed - hold_starts;
    if (t <= hold_starts) return 0;
    if (t <= full_speed) return (t - hold_starts) * (t - hold_starts) / (2 * ramp);
    return ramp / 2 + (t - full_speed);
}

// A stick's deflection (its distance from the middle, 0 to 1 and more at a square gate's
// corners) as a share of the top speed: nothing inside the round dead zone, then a curve
// from the zone's edge to full deflection that is gentle near the middle, for fine aim,
// and still quick half way (a push half way out goes at over a quarter of the top speed).
inline double stick_response(double deflection, double dead_zone) {
    dead_zone = std::clamp(dead_zone, 0.0, 0.9);
    if (deflection <= dead_zone) return 0;
    double t = std::min(1.0, (deflection - dead_zone) / (1.0 - dead_zone));
    return 0.6 * t + 0.4 * t * t;
}

class Steering {
  public:
    // Directions held on a D-pad or on the keys: bits, per source.
    static constexpr unsigned left = 1, right = 2, up = 4, down = 8;
    enum Source { keys, pad, sources };

    void set_speed(double share_of_top) { speed_ = std::clamp(share_of_top, 0.05, 1.0); }
    void set_dead_zone(double dead_zone) { dead_zone_ = dead_zone; }
    // Whether a deflection is out of the stick's dead zone.
    bool outside_dead_zone(double x, double y) const {
        return std::hypot(x, y) > std::clamp(dead_zone_, 0.0, 0.9);
    }
    // The stick's deflection (-1..1 each way, y down): its speed by its distance from the
    // middle, its way as it points, so a diagonal is no faster than a straight push.
    void set_stick(double x, double y) {
        double r = std::hypot(x, y);
        double share = stick_response(r, dead_zone_);
        stick_x_ = share > 0 ? x / r * share : 0;
        stick_y_ = share > 0 ? y / r * share : 0;
    }
    // A direction pressed: its first pixel at once (the source's other directions, or the
    // other source's, already held go on as they are).
    void press(Source source, unsigned direction) {
        if (held_[source] & direction) return;
        if (!(held_[keys] | held_[pad])) held_seconds_ = 0;
        held_[source] |= direction;
        if (direction & (left | right)) first_x_ += direction & right ? 1 : -1;
        if (direction & (up | down)) first_y_ += direction & down ? 1 : -1;
    }
    void release(Source source, unsigned direction) { held_[source] &= ~direction; }
    void set_held(Source source, unsigned directions) { held_[source] = directions; }
    unsigned held(Source source) const { return held_[source]; }

    // The way held on the keys and the D-pad, as a unit vector (0, 0 when none or when
    // they cancel out); a diagonal is as fast as a straight push.
    void held_way(double& x, double& y) const {
        unsigned h = held_[keys] | held_[pad];
        x = double(bool(h & right)) - double(bool(h & left));
        y = double(bool(h & down)) - double(bool(h & up));
        if (x != 0 && y != 0) {
            x *= (1 / std::numbers::sqrt2);
            y *= (1 / std::numbers::sqrt2);
        }
    }
    bool moving() const {
        double x, y;
        held_way(x, y);
        return x != 0 || y != 0 || stick_x_ != 0 || stick_y_ != 0 || first_x_ != 0 || first_y_ != 0;
    }

    // `seconds` of machine time have passed: the mickeys they move. A direction held wins
    // over the stick.
    void advance(double seconds, int& mickeys_x, int& mickeys_y) {
        double x, y;
        held_way(x, y);
        double top = shooter_top_speed * speed_;
        double px, py;
        if (x != 0 || y != 0) {
            double d =
                top * (held_distance(held_seconds_ + seconds) - held_distance(held_seconds_));
            px = x * d;
            py = y * d;
        } else {
            px = stick_x_ * seconds * top;
            py = stick_y_ * seconds * top;
        }
        held_seconds_ += seconds;
        motion_.scale(px, py, mickeys_x, mickeys_y);
        mickeys_x += first_x_;
        mickeys_y += first_y_;
        first_x_ = first_y_ = 0;
    }

    // Play ended or paused: nothing is held, nothing carried.
    void stop() {
        held_[keys] = held_[pad] = 0;
        stick_x_ = stick_y_ = 0;
        first_x_ = first_y_ = 0;
        motion_.drop_carry();
    }

  private:
    double speed_ = 1.0;
    double dead_zone_ = 0.15;
    double stick_x_ = 0, stick_y_ = 0;
    unsigned held_[sources] = {0, 0};
    double held_seconds_ = 0;       // since a direction was first held on either source
    int first_x_ = 0, first_y_ = 0; // the first pixels of presses, not yet moved
    MotionScale motion_;
};

} // namespace machine::front
