// When the window hands a finished frame to a display that shows one at each of its
// refreshes (vsync). At most one a refresh, so that presents never queue up behind each
// other: a present made behind another waits, and a game presenting 70 frames a second to
// a 60 Hz display would be held to 60. Where the refreshes' times are known (the display
// says when each began, or a present that waited ended as one did), each frame is meant
// for the first refresh after it was drawn and settled, and handed over just before that
// refresh, so that a newer frame drawn meanwhile goes in its place: the frames of a game
// that draws at its own 70.086 Hz then come at each rate in an even rhythm. The game keeps
// its own clock whatever the display's rate. All times are real time in timer input
// cycles. No SDL here.
#pragma once
#include <cstdint>

#include "machine/timer.h"

namespace machine::sdl {

class FramePacer {
  public:
    // How long before its refresh a frame is handed over, where the refreshes' times are
    // known: time for the driver to take it.
    static constexpr uint64_t lead_cycles = pit_input_hz * 3 / 2000; // 1.5 ms
    // Handed over later than this before a refresh, a frame waits for the one after.
    static constexpr uint64_t latest_cycles = pit_input_hz / 2000; // 0.5 ms
    // A frame is drawn and ready this long after its retrace at the latest.
    static constexpr uint64_t settle_cycles = pit_input_hz / 500; // 2 ms
    // A present that took this long waited for a refresh, which began as it ended.
    static constexpr uint64_t waited_cycles = pit_input_hz / 1000; // 1 ms

    // The display's refresh period as the system gives it (0: not known, taken as 60 Hz).
    void set_period(uint64_t cycles) {
        nominal_ = period_ = cycles ? cycles : pit_input_hz / 60;
        baseline_ = 0;
    }
    uint64_t period() const { return period_; }
    // The refreshes' times are known (from the display, or a present that waited).
    bool phase_known() const { return phase_known_; }

    // A refresh began at `at`. Refreshes seen far apart tell the period more exactly than
    // the system's whole number of hertz.
    void refresh_seen(uint64_t at) {
        if (phase_known_ && at > baseline_) {
            uint64_t n = (at - baseline_ + period_ / 2) / period_;
            if (n >= 60) {
                uint64_t p = (at - baseline_ + n / 2) / n;
                if (p > nominal_ - nominal_ / 100 && p < nominal_ + nominal_ / 100) period_ = p;
                baseline_ = at;
            }
        } else {
            baseline_ = at;
        }
        phase_known_ = true;
        anchor_ = at;
    }

    // With a frame not shown yet, drawn for the retrace at `frame_time`: when to hand it
    // over (at `now` or before: at once). Where the refreshes' times are known, just
    // before its refresh; but before the next frame's retrace (`next_frame_time`) when that
    // moment comes after it and the next frame cannot settle for that refresh, which would
    // then have no frame: at once, or, where the driver's presents wait for their refresh
    // (the last one did), at the last moment before the retrace, to keep the game waiting
    // as little as can be. Where the times are not known, once it has settled, or as the
    // next refresh period begins when one was handed over in this one.
    uint64_t present_at(uint64_t now, uint64_t frame_time,
                        uint64_t next_frame_time = UINT64_MAX) const {
        if (!phase_known_) {
            // Each frame as long after its retrace as any takes to settle, so that they go
            // in the game's own rhythm; one a period.
            uint64_t at = frame_time + settle_cycles;
            if (presented_ && last_ + period_ > at) at = last_ + period_;
            return at > now ? at : now;
        }
        uint64_t r = target(now, frame_time);
        uint64_t at = r - lead_cycles;
        if (at <= now) return now;
        if (at >= next_frame_time && r < next_frame_time + settle_cycles) {
            // The last moment before the next frame; a present that waits for its refresh
            // then keeps the game at most until it.
            if (!waits_ || next_frame_time <= now + latest_cycles) return now;
            return next_frame_time - latest_cycles;
        }
        return at;
    }

    // For frames that come as they come (a recording watched at its own pace): whether one
    // handed over now would be alone at its refresh, or wait behind another.
    bool refresh_free(uint64_t now) const {
        if (!presented_) return true;
        if (!phase_known_) return now >= last_ + period_;
        return refresh_from(now + latest_cycles) >= last_ + period_ / 2;
    }

    // A frame drawn for `frame_time` was handed over from `start` to `end`. A present
    // that took long may have waited for a refresh, which began as it ended, or only been
    // slow to draw: one that ends a whole number of refreshes after the last that took long
    // (within a second or so) waited.
    void presented(uint64_t start, uint64_t end, uint64_t frame_time) {
        waits_ = false;
        if (end - start >= waited_cycles) {
            uint64_t since = end - long_end_;
            uint64_t off = since % period_;
            waits_ = long_end_ && since <= 60 * period_ &&
                     (off < latest_cycles || period_ - off < latest_cycles);
            long_end_ = end;
        }
        if (waits_) {
            refresh_seen(end);
            last_ = end;
        } else if (phase_known_) {
            last_ = target(start, frame_time);
        } else {
            // Periods counted from the first frame handed over.
            if (!presented_) anchor_ = start;
            last_ = anchor_ + (start - anchor_) / period_ * period_;
        }
        presented_ = true;
    }

  private:
    // The first refresh at or after `t`.
    uint64_t refresh_from(uint64_t t) const {
        if (t <= anchor_) return anchor_ - (anchor_ - t) / period_ * period_;
        return anchor_ + (t - anchor_ + period_ - 1) / period_ * period_;
    }
    // The first refresh after the frame has settled and that it can still reach from
    // `now`, and that has no frame yet.
    uint64_t target(uint64_t now, uint64_t frame_time) const {
        uint64_t soonest = now + latest_cycles;
        if (frame_time + settle_cycles > soonest) soonest = frame_time + settle_cycles;
        uint64_t r = refresh_from(soonest);
        if (presented_) {
            while (r < last_ + period_ / 2)
                r += period_;
        }
        return r;
    }

    uint64_t nominal_ = pit_input_hz / 60, period_ = pit_input_hz / 60;
    bool phase_known_ = false;
    bool waits_ = false; // the last present waited for its refresh
    bool presented_ = false;
    uint64_t anchor_ = 0;   // a refresh's time, or the first frame's handing over
    uint64_t baseline_ = 0; // a refresh seen long ago, for the period
    uint64_t last_ = 0;     // the refresh (or the period) the last frame was handed over for
    uint64_t long_end_ = 0; // the end of the last present that took long
};

} // namespace machine::sdl
