// The player zone's four flying kinds in a whole game played in-process: spiders,
// mosquitos, bees and dragonflies come out, are shot, score and sound as a player meets
// them.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "game/creatures/bee.h"
#include "game/creatures/dragonfly.h"
#include "game/creatures/mosquito.h"
#include "game/creatures/segment.h"
#include "game/creatures/spider.h"
#include "tests/scenario/scenario_script.h"

namespace {

// Finds events by comparing what two neighbouring retraces show. At each one the callback first
// steers the mouse with aim(), then takes a Look and sets it against the last: a flyer whose
// active flag dropped counts as shot if the score rose by exactly its kind's points, and a
// dragonfly counts as having left if the score stood still and the field was asked down once. Play
// goes on until enough of these events are counted. The sounds are judged afterwards, from the
// speaker log.
enum Kind { spider, mosquito, bee, dragonfly, kinds };
const char* const kind_names[kinds] = {"spider", "mosquito", "bee", "dragonfly"};
const uint32_t kind_points[kinds] = {500, 1000, 300, 1000};

// What a retrace shows of the flyers and the counts they change.
struct Look {
    std::vector<uint8_t> active[kinds];
    std::vector<uint8_t> bee_hits_left;
    int chain_alive = 0;
    uint32_t points = 0;
    int16_t up = 0, down = 0;

    static Look now() {
        Look l;
        for (int i = 0; i < spider_count; ++i)
            l.active[spider].push_back(spiders[i].active);
        for (int i = 0; i < mosquito_count; ++i)
            l.active[mosquito].push_back(mosquitos[i].active);
        for (int i = 0; i < bee_count; ++i) {
            l.active[bee].push_back(bees[i].active);
            l.bee_hits_left.push_back(bees[i].hits_left);
        }
        for (int i = 0; i < dragonfly_count; ++i)
            l.active[dragonfly].push_back(dragonflies[i].active);
        for (int i = 1; i < segment_count; ++i)
            l.chain_alive += segments[i].alive;
        l.points = score;
        l.up = field_up_requests;
        l.down = field_down_requests;
        return l;
    }
};

std::vector<std::pair<long, int>> speaker_notes() {
    std::vector<std::pair<long, int>> notes;
    std::istringstream in(machine::testing::speaker_log());
    long us;
    int hz;
    while (in >> us >> hz)
        notes.emplace_back(us, hz);
    return notes;
}

// A player who aims: the shooter goes under a bee or a dragonfly in sight, else under a
// spider or a mosquito, else sweeps the zone from side to side.
void aim() {
    // -1 means nothing chosen yet. Each loop stops once a target is set, so the order of the loops
    // is the order of preference, and the lowest slot wins within a kind.
    int target = -1;
    for (int i = 0; i < bee_count && target < 0; ++i)
        if (bees[i].active && bees[i].y >= 8) target = bees[i].x + 1;
    for (int i = 0; i < dragonfly_count && target < 0; ++i)
        if (dragonflies[i].active && dragonflies[i].y >= 8) target = dragonflies[i].x + 6;
    for (int i = 0; i < spider_count && target < 0; ++i)
        if (spiders[i].active) target = spiders[i].x + 4;
    for (int i = 0; i < mosquito_count && target < 0; ++i)
        if (mosquitos[i].active && mosquitos[i].y >= 8) target = mosquitos[i].x + 1;
    double t = double(machine::testing::now_cycles()) / machine::pit_input_hz;
    if (target < 0) {
        // Milliseconds into a four-second trip across and back: phase 500 gives x = 79, phase 3000
        // gives 318 * 1000 / 2000 = 159 on the way back.
        int phase = int(t * 1000) % 4000;
        target = phase < 2000 ? 318 * phase / 2000 : 318 * (4000 - phase) / 2000;
    }
    target = std::clamp(target, 0, 312);
    // The height steps one row each tenth of a second from 150 to 190, then starts over: 3.7 s
    // gives 187, 4.1 s gives 150 again.
    machine::testing::move_mouse(target, 150 + int(t * 10) % 41);
}

// The notes `wanted` sounded one after the other, each within max_gap_us of the one
// before (other sounds may come between).
bool sounded_in_order(const std::vector<std::pair<long, int>>& notes,
                      const std::vector<int>& wanted, long max_gap_us) {
    // Each note equal to the first wanted one gets its own try, so a tune cut short does not hide
    // a whole one later. The wanted list must not be empty.
    for (size_t start = 0; start < notes.size(); ++start) {
        if (notes[start].second != wanted[0]) continue;
        size_t at = start, found = 1;
        for (size_t i = start + 1; i < notes.size() && found < wanted.size(); ++i) {
            // The gap runs from the last note matched, not from the start: with 60000 allowed, a
            // match at 50000 lets the next come as late as 110000.
            if (notes[i].first - notes[at].first > max_gap_us) break;
            if (notes[i].second == wanted[found]) {
                at = i;
                ++found;
            }
        }
        if (found == wanted.size()) return true;
    }
    return false;
}

class Flyers : public scenario::InProcessGame {};

TEST_F(Flyers, EachKindComesOutIsShotAndScoresWithItsOwnSound) {
    player_can_die = 0;
    scenario::Script script;
    script.at(500, "press left");
    script.schedule();

    int seen[kinds] = {}, scored[kinds] = {};
    int mosquito_hits_with_one_lift = 0, mosquito_hits_otherwise = 0;
    int dragonfly_exits_with_one_drop = 0;
    int bee_first_hits = 0, bee_first_hits_scoring = 0;
    bool have_last = false;
    Look last;

    play(
        [&] {
            aim();
            Look l = Look::now();
            // Slots are compared by index, so a retrace at which the number of spiders or bees
            // changed is passed over.
            if (have_last && l.active[spider].size() == last.active[spider].size() &&
                l.active[bee].size() == last.active[bee].size()) {
                uint32_t gained = l.points - last.points;
                // A segment lost between the same two looks could have brought points of its own,
                // which would blur whose gain it was.
                bool chain_quiet = l.chain_alive == last.chain_alive;
                for (int k = 0; k < kinds; ++k) {
                    for (size_t i = 0; i < l.active[k].size(); ++i) {
                        if (l.active[k][i]) ++seen[k];
                        if (!(last.active[k][i] && !l.active[k][i]) || !chain_quiet) continue;
                        // Only an exact gain counts: a spider and a bee shot together give 800,
                        // which matches neither, and both are left out.
                        if (gained == kind_points[k]) {
                            ++scored[k];
                            if (k == mosquito) {
                                if (l.up == last.up + 1)
                                    ++mosquito_hits_with_one_lift;
                                else
                                    ++mosquito_hits_otherwise;
                            }
                        } else if (gained == 0) {
                            if (k == dragonfly && l.down == last.down + 1)
                                ++dragonfly_exits_with_one_drop;
                        }
                    }
                }
                for (size_t i = 0; i < l.bee_hits_left.size(); ++i) {
                    // Still active with hits_left gone from 2 to 1: this is the first hit, which
                    // must not bring the bee's points.
                    if (last.active[bee][i] && l.active[bee][i] && last.bee_hits_left[i] == 2 &&
                        l.bee_hits_left[i] == 1) {
                        ++bee_first_hits;
                        if (gained == kind_points[bee]) ++bee_first_hits_scoring;
                    }
                }
            }
            last = l;
            have_last = true;
            bool all = true;
            for (int k = 0; k < kinds; ++k)
                all = all && scored[k] >= 2;
            // Returning false ends play: two scored of each kind and one dragonfly gone without
            // points are enough.
            return !all || dragonfly_exits_with_one_drop == 0;
        },
        300);

    for (int k = 0; k < kinds; ++k) {
        SCOPED_TRACE(kind_names[k]);
        EXPECT_GT(seen[k], 0) << "came out";
        EXPECT_GE(scored[k], 2) << "shot for " << kind_points[k] << " points";
    }
    EXPECT_GE(mosquito_hits_with_one_lift, 2);
    EXPECT_EQ(mosquito_hits_otherwise, 0) << "each mosquito shot lifts the field one row";
    EXPECT_GE(dragonfly_exits_with_one_drop, 1) << "a dragonfly leaving pushes the field down";
    EXPECT_GT(bee_first_hits, 0);
    EXPECT_EQ(bee_first_hits_scoring, 0) << "only a bee's second hit scores";

    // The speaker sounds the divisor's frequency: the timer's clock over a whole divisor.
    auto sounded = [](int hz) { return int(pit_clock_hz / (pit_clock_hz / uint32_t(hz))); };
    // Both integer divisions drop their remainder, so a sounded frequency can differ from the one
    // asked for; the expected tunes are built from the rounded values because the log is matched
    // exactly.
    std::vector<int> spider_climb, bee_whistle, mosquito_drop;
    for (int f = 5000; f <= 7500; f += 500)
        spider_climb.push_back(sounded(f));
    for (int k = 0; k < 40; ++k)
        bee_whistle.push_back(sounded(1642 - 8 * k));
    // Two interleaved rises, before rounding: 20, 120, 25, 125 and so on up to 295, 395, which
    // makes 56 pairs.
    for (int k = 20; k <= 295; k += 5) {
        mosquito_drop.push_back(sounded(k));
        mosquito_drop.push_back(sounded(k + 100));
    }
    const auto notes = speaker_notes();
    EXPECT_TRUE(sounded_in_order(notes, spider_climb, 60000)) << "a spider's tune, 5000 to 7500 Hz";
    EXPECT_TRUE(sounded_in_order(notes, bee_whistle, 100000))
        << "a bee's note falling from 1642 Hz";
    EXPECT_TRUE(sounded_in_order(notes, mosquito_drop, 20000)) << "a mosquito's drop";
}

} // namespace
