// Steering by velocity: a stick's deflection, a D-pad or the arrow keys move the
// shooter's target at a speed, up to the shooter's own top speed, so the target never
// runs ahead of the shooter. The result is mickeys, as a mouse would give them (a mickey
// is a pixel in play), the fraction carried. Shared by the window and the page.
#pragma once
#include <algorithm>
#include <cmath>

#include "machine/front/mouse_speed.h"
#include "machine/video.h"

namespace machine::front {

// The shooter moves a pixel at each of the six steps of a frame: 420 pixels a second.
constexpr double shooter_top_speed = 6 * retrace_hz;

// A stick's axis (-1..1) as a share of the top speed: nothing inside the dead zone,
// then a square curve from the zone's edge to full deflection, for fine aim near the
// middle and the whole speed at the end.
inline double stick_response(double axis, double dead_zone) {
    double a = std::abs(axis);
    dead_zone = std::clamp(dead_zone, 0.0, 0.9);
    if (a <= dead_zone) return 0;
    double t = std::min(1.0, (a - dead_zone) / (1.0 - dead_zone));
    return std::copysign(t * t, axis);
}

class Steering {
  public:
    // Directions held on a D-pad or on the keys: bits, per source.
    static constexpr unsigned left = 1, right = 2, up = 4, down = 8;
    enum Source { keys, pad, sources };

    void set_speed(double share_of_top) { speed_ = std::clamp(share_of_top, 0.05, 1.0); }
    void set_dead_zone(double dead_zone) { dead_zone_ = dead_zone; }
    void set_stick(double x, double y) {
        stick_x_ = stick_response(x, dead_zone_);
        stick_y_ = stick_response(y, dead_zone_);
    }
    // Whether a deflection is out of the stick's dead zone.
    bool outside_dead_zone(double x, double y) const {
        return std::hypot(x, y) > std::clamp(dead_zone_, 0.0, 0.9);
    }
    void set_held(Source source, unsigned directions) { held_[source] = directions; }
    unsigned held(Source source) const { return held_[source]; }

    // The velocity now, as shares of the top speed: a direction held wins over the stick.
    void velocity(double& x, double& y) const {
        unsigned h = held_[keys] | held_[pad];
        x = (h & left) || (h & right) ? double(bool(h & right)) - double(bool(h & left)) : stick_x_;
        y = (h & up) || (h & down) ? double(bool(h & down)) - double(bool(h & up)) : stick_y_;
    }
    bool moving() const {
        double x, y;
        velocity(x, y);
        return x != 0 || y != 0;
    }

    // `seconds` of machine time have passed: the mickeys they move.
    void advance(double seconds, int& mickeys_x, int& mickeys_y) {
        double x, y;
        velocity(x, y);
        double pixels = seconds * shooter_top_speed * speed_;
        motion_.scale(x * pixels, y * pixels, mickeys_x, mickeys_y);
    }

    // Play ended or paused: nothing is held, nothing carried.
    void stop() {
        held_[keys] = held_[pad] = 0;
        stick_x_ = stick_y_ = 0;
        motion_.drop_carry();
    }

  private:
    double speed_ = 1.0;
    double dead_zone_ = 0.15;
    double stick_x_ = 0, stick_y_ = 0;
    unsigned held_[sources] = {0, 0};
    MotionScale motion_;
};

} // namespace machine::front
