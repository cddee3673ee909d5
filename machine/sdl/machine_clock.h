// Machine time in the window. It moves only when the game waits: a wait ends at its
// deadline, or earlier at the moment input woke it, and what the game computes between
// two waits takes no machine time. A run is then the same whatever the host's speed,
// and input can be let in at moments a replay finds again. Real time runs ahead of
// machine time by an offset, which grows while the machine stands still (the window
// away, a host that stalled), so that the machine never races to catch up time it was
// not running. No SDL here.
#pragma once
#include <cstdint>

#include "machine/timer.h"

namespace machine::sdl {

class MachineClock {
  public:
    // A wait that ends this much later than its deadline had the host stalled
    // (suspended, stopped in a terminal, swapped out): the machine stood still meanwhile.
    // Any lateness short of it is caught up, so that no tick is lost.
    static constexpr uint64_t stall_cycles = pit_input_hz / 4;

    // Machine time 0 is now, real time `real`.
    void start(uint64_t real) {
        now_ = 0;
        offset_ = real;
    }
    uint64_t now() const { return now_; }
    uint64_t offset() const { return offset_; }
    // The real time at which machine time `cycles` comes.
    uint64_t real_at(uint64_t cycles) const { return cycles + offset_; }

    // A wait until `target` has ended at real time `real`, at its deadline or after it,
    // or early because input woke it. Returns false when there was nothing to wait for.
    bool wait_ended(uint64_t target, uint64_t real, bool woken) {
        if (target <= now_) return false;
        if (woken) {
            // Input seen now is seen after this moment: a cycle later at least.
            uint64_t t = real > offset_ ? real - offset_ : 0;
            now_ = t <= now_ ? now_ + 1 : t < target ? t : target;
            return true;
        }
        uint64_t due = real_at(target);
        if (real > due + stall_cycles) offset_ += real - due;
        now_ = target;
        return true;
    }

    // The machine stood still from real time `from` to `to`.
    void stood_still(uint64_t from, uint64_t to) {
        if (to > from) offset_ += to - from;
    }

  private:
    uint64_t now_ = 0;
    uint64_t offset_ = 0;
};

} // namespace machine::sdl
