// How long the hand waits for the picture: every input event that changes the mouse or
// the keys is stamped when it reaches us; the game has seen it once it asks for input
// after its next sleep (a game reads its input at the top of a frame, after the wait, and
// whatever it asks later in the frame no longer steers what that frame draws); the event
// is on the screen at the first moment after that at which the window is up to date with
// the game's picture (a frame presented, or found unchanged).
//
// An event found by a look at the queue came at some moment since the look before: each
// is stamped with both ends of that window, so that the figures bound the player's wait
// from below (`handled`) and from above (`earliest`). No SDL here.
#pragma once
#include <algorithm>
#include <cstdint>
#include <limits>

namespace machine::sdl {

class InputLatency {
  public:
    struct Figures {
        uint64_t total = 0, max = 0;
    };

    // An event that came between `earliest` and `handled` went into the machine.
    void arrived(uint64_t earliest, uint64_t handled) {
        unread_.add(std::min(earliest, handled), handled);
    }
    void arrived(uint64_t t) { arrived(t, t); }
    // The game is about to sleep: the next question it asks begins a new frame.
    void slept() { sleeping_ = true; }
    // The game asks for input: the first question after a sleep takes in everything
    // that had arrived.
    void asked() {
        if (!sleeping_) return;
        sleeping_ = false;
        read_.merge(unread_);
        unread_ = Group{};
    }
    // The window shows the game's picture as it is at `t`.
    void shown(uint64_t t) {
        if (read_.count == 0) return;
        count_ += read_.count;
        record(upper_, read_.count * t - read_.earliest_sum, t - read_.earliest_first);
        record(lower_, read_.count * t - read_.handled_sum, t - read_.handled_first);
        read_ = Group{};
    }

    uint64_t count() const { return count_; }
    // In the units of the stamps: the wait at most (from the earliest stamps) and at
    // least (from the moments the events were handled).
    const Figures& at_most() const { return upper_; }
    const Figures& at_least() const { return lower_; }
    double mean_at_most() const { return count_ ? double(upper_.total) / double(count_) : 0; }
    double mean_at_least() const { return count_ ? double(lower_.total) / double(count_) : 0; }
    // The worst is kept from here on (measurements over a span).
    void restart_max() { upper_.max = lower_.max = 0; }

  private:
    // Events that will be shown together only need their number, the sums of their
    // stamps and the earliest of each.
    struct Group {
        static constexpr uint64_t none = std::numeric_limits<uint64_t>::max();
        uint64_t count = 0;
        uint64_t earliest_sum = 0, earliest_first = none;
        uint64_t handled_sum = 0, handled_first = none;
        void add(uint64_t earliest, uint64_t handled) {
            ++count;
            earliest_sum += earliest;
            handled_sum += handled;
            earliest_first = std::min(earliest_first, earliest);
            handled_first = std::min(handled_first, handled);
        }
        void merge(const Group& g) {
            count += g.count;
            earliest_sum += g.earliest_sum;
            handled_sum += g.handled_sum;
            earliest_first = std::min(earliest_first, g.earliest_first);
            handled_first = std::min(handled_first, g.handled_first);
        }
    };
    static void record(Figures& f, uint64_t total, uint64_t worst) {
        f.total += total;
        f.max = std::max(f.max, worst);
    }

    Group unread_, read_;
    bool sleeping_ = true;
    uint64_t count_ = 0;
    Figures upper_, lower_;
};

} // namespace machine::sdl
