// Machine time in the page. It moves only at the game's waits: computing takes no machine
// time; a wait ends at its target (or earlier, at the moment input woke it), and when the
// page is late the machine time is still the target, so that the game catches up. The
// clock it follows is the page's real time less the time spent away (the tab hidden or
// without focus), so that nothing happens while the player is elsewhere and nothing is
// caught up when they come back. Real time comes in as milliseconds (performance.now).
// Neither the browser nor SDL here: the tests drive it with a clock of their own.
#pragma once
#include <cstdint>

#include "machine/timer.h"

namespace machine::web {

class MachineClock {
  public:
    static constexpr double cycles_per_ms = pit_input_hz / 1000.0;
    // Lateness beyond this is let go instead of caught up: a page stalled for a second
    // (a busy browser) goes on from where it was, not with a burst of ticks.
    static constexpr uint64_t largest_lag = pit_input_hz / 10;
    // While the game only waits for input the page sleeps longer than a tick, and the
    // ticks it slept through are caught up whole (nothing of them can be seen or heard),
    // each wait still ending at its target: up to this much.
    static constexpr uint64_t largest_idle_lag = pit_input_hz;
    // A page that is late at every wait still gives the browser a turn this often.
    static constexpr double longest_turn_ms = 50;

    explicit MachineClock(double real_ms = 0) : origin_ms_(real_ms), last_turn_ms_(real_ms) {}

    // Machine time in timer input cycles.
    uint64_t machine() const { return machine_; }

    // The clock the machine follows, in cycles: real time less the time away.
    uint64_t running(double real_ms) const {
        double ms = (away_ ? away_since_ms_ : real_ms) - origin_ms_;
        return ms <= 0 ? 0 : uint64_t(ms * cycles_per_ms);
    }

    bool away() const { return away_; }
    void set_away(bool away, double real_ms) {
        if (away == away_) return;
        away_ = away;
        if (away) {
            away_since_ms_ = real_ms;
        } else if (real_ms > away_since_ms_) {
            origin_ms_ += real_ms - away_since_ms_;
        }
    }

    // One look at a wait for `target`, with `woken` when input has arrived since the wait
    // began and the wait ends on input; lateness beyond `lag` is let go. True when the wait is over (machine time has
    // moved); otherwise `sleep_ms` says how long to sleep before looking again, and is
    // negative while the player is away (sleep until they are back).
    bool wait(uint64_t target, double real_ms, bool woken, double& sleep_ms,
              uint64_t lag = largest_lag) {
        sleep_ms = 0;
        if (away_) {
            sleep_ms = -1;
            return false;
        }
        uint64_t now = running(real_ms);
        if (now >= target) {
            if (now - target > lag) origin_ms_ += double(now - target - lag) / cycles_per_ms;
            if (target > machine_) machine_ = target;
            return true;
        }
        if (woken) {
            if (now > machine_) machine_ = now;
            return true;
        }
        sleep_ms = double(target - now) / cycles_per_ms;
        return false;
    }

    // The wait for `target` ends there at once, whatever the running clock says (the page
    // is closing and has no time to wait in).
    void skip_to(uint64_t target) {
        if (target > machine_ && target != UINT64_MAX) machine_ = target;
    }

    // After a wait that ended without sleeping: true when the browser has not had a turn
    // for too long, so the page sleeps for a moment anyway.
    bool turn_due(double real_ms) const { return real_ms - last_turn_ms_ >= longest_turn_ms; }
    // The page gave the browser a turn (it slept).
    void turned(double real_ms) { last_turn_ms_ = real_ms; }

  private:
    double origin_ms_; // real time at which the running clock was 0, moved on by away time
    double away_since_ms_ = 0;
    double last_turn_ms_;
    bool away_ = false;
    uint64_t machine_ = 0;
};

} // namespace machine::web
