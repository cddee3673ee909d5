// When input enters the machine, in the window and in the page: only at the first look the game
// takes at its input after machine time has moved (the end of one of its waits), everything that
// came since at once and in order, stamped with that machine time. The runner lets a
// recorded event in at the first look at or after its time, which is that same look: so
// a replay gives the devices the same calls at the same moments.
//
// A click is stretched here: its release comes `shortest_click` after its press at the
// earliest, since the game looks at the buttons between other work (the menu zone by
// zone, play once a step) and a finger on a real mouse is never quicker. Neither SDL nor
// the browser here.
#pragma once
#include <cstdint>
#include <deque>
#include <vector>

#include "machine/core/input_event.h"
#include "machine/timer.h"

namespace machine::front {

class InputGate {
  public:
    static constexpr uint64_t shortest_click = pit_input_hz * 40 / 1000;
    static constexpr uint64_t never = UINT64_MAX;

    // Input for the game, in the order it came (its time is set when it is let in).
    void queue(core::InputEvent event) { queue_.push_back({event, true}); }
    // A button the game saw held comes up at once (the window lost the focus).
    void lift(int button) { queue_.push_back({{0, core::InputKind::release, button, 0}, false}); }

    // Input of a kind still waiting is no longer wanted.
    void drop(core::InputKind kind) {
        std::erase_if(queue_, [kind](const Queued& q) { return q.event.kind == kind; });
    }

    // Nothing waits any longer (the program has ended).
    void clear() {
        queue_.clear();
        release_waiting_[0] = release_waiting_[1] = false;
    }

    // Machine time has moved: the next look lets input in.
    void time_moved() { open_ = true; }
    bool open() const { return open_; }
    // Input is waiting to be let in (it wakes a wait for input).
    bool waiting() const { return !queue_.empty(); }
    // When a stretched release falls due; `never` when none waits.
    uint64_t next_due() const {
        uint64_t due = never;
        for (int b = 0; b < 2; ++b) {
            if (release_waiting_[b] && pressed_at_[b] + shortest_click < due)
                due = pressed_at_[b] + shortest_click;
        }
        return due;
    }

    // The game looks at its input at machine time `now`: what enters now, if anything.
    void take(uint64_t now, std::vector<core::InputEvent>& out) {
        if (!open_) return;
        open_ = false;
        take_releases(now, out);
        for (; !queue_.empty(); queue_.pop_front()) {
            core::InputEvent e = queue_.front().event;
            e.cycles = now;
            int b = e.a ? 1 : 0;
            if (e.kind == core::InputKind::press) {
                pressed_at_[b] = now;
                release_waiting_[b] = false;
            } else if (e.kind == core::InputKind::release) {
                if (queue_.front().stretch && now - pressed_at_[b] < shortest_click) {
                    release_waiting_[b] = true;
                    continue;
                }
                release_waiting_[b] = false;
            }
            out.push_back(e);
        }
    }

    // Only the stretched releases that have fallen due enter (the rest of the queue waits
    // while the page's machine catches up on a long sleep).
    void take_releases(uint64_t now, std::vector<core::InputEvent>& out) {
        for (int b = 0; b < 2; ++b) {
            if (release_waiting_[b] && now - pressed_at_[b] >= shortest_click) {
                release_waiting_[b] = false;
                out.push_back({now, core::InputKind::release, b, 0});
            }
        }
    }

  private:
    struct Queued {
        core::InputEvent event;
        bool stretch; // a release that waits for its click's shortest length
    };
    std::deque<Queued> queue_;
    bool open_ = true;
    uint64_t pressed_at_[2] = {0, 0};
    bool release_waiting_[2] = {false, false};
};

} // namespace machine::front
