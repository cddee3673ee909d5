// The pacing of frames to a display with vsync, fed the clock of displays at 60, 75, 120
// and 144 Hz (and 59.94 Hz said to be 60): the game draws its 70.086 frames a second on
// its own clock, sleeping between them as it does; the display shows, at each refresh, the
// last frame handed over in time for it, and a present made while another waits for the
// same refresh waits behind it. Three kinds of driver: one that tells when each refresh
// began (and queues), one whose every present waits for its refresh, and one that says
// nothing and queues. Frames shown, held and dropped, the largest gap between new
// pictures, the time from a finished frame to its refresh and the time a present kept the
// game from its own clock. SNARLWYRM_PACING_TABLE=1 prints the table.
#include "machine/sdl/frame_pacer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

using machine::pit_input_hz;
using machine::sdl::FramePacer;

constexpr double retrace_hz = 70.086;
// The game's retraces: 70.086 a second.
uint64_t retrace_at(uint64_t i) {
    return uint64_t(double(i) * pit_input_hz / retrace_hz);
}
uint64_t ms(double v) {
    return uint64_t(v * pit_input_hz / 1000);
}
double in_ms(uint64_t cycles) {
    return double(cycles) * 1000 / pit_input_hz;
}

enum class Driver { tells, waits, silent };
const char* name_of(Driver d) {
    return d == Driver::tells ? "tells" : d == Driver::waits ? "waits" : "silent";
}

struct Figures {
    uint64_t made = 0, shown = 0, dropped = 0;
    uint64_t refreshes = 0, held = 0;
    uint64_t largest_gap = 0;          // between two refreshes that brought a new frame
    uint64_t latest = 0;               // from a frame finished to the refresh that showed it
    uint64_t longest_block = 0;        // a present kept the game this long
    std::map<int, uint64_t> durations; // refreshes a frame stayed on the screen: how many
    bool dropped_twice = false;        // two frames in a row never shown
    bool rare_twice = false;           // the rarer duration twice in a row
};

// A display of `hz` (its refreshes from `phase` on), told to the pacer as `said_hz`.
Figures simulate(double hz, double said_hz, Driver driver, double seconds = 60,
                 uint64_t phase = ms(3.3), bool paced = true) {
    const double period = pit_input_hz / hz;
    auto refresh = [&](uint64_t k) { return phase + uint64_t(double(k) * period); };
    // The first refresh at or after `t`, and the last at or before.
    auto refresh_from = [&](uint64_t t) {
        uint64_t k = t <= phase ? 0 : uint64_t(double(t - phase) / period);
        while (refresh(k) < t)
            ++k;
        return k;
    };
    auto refresh_before = [&](uint64_t t) {
        uint64_t k = refresh_from(t);
        return refresh(k) == t ? k : k - 1;
    };

    FramePacer pacer;
    pacer.set_period(uint64_t(pit_input_hz / said_hz * 1.001));
    struct Shown {
        uint64_t frame, refresh;
    };
    std::vector<Shown> shown; // each present: its frame and the refresh it shows at
    std::vector<uint64_t> finished;
    uint64_t queued_refresh = 0; // the refresh the last present shows at
    bool any = false;
    Figures f;

    auto present = [&](uint64_t now, uint64_t frame, uint64_t frame_time) {
        if (driver == Driver::tells && now > phase)
            pacer.refresh_seen(refresh(refresh_before(now)));
        // Shown at the first refresh it reaches in time (a fifth of a millisecond to draw),
        // or behind one already waiting for it.
        uint64_t k = refresh_from(now + ms(0.2));
        uint64_t end = now;
        if (any && k <= queued_refresh) {
            end = refresh(queued_refresh); // waits for the present before to be shown
            k = queued_refresh + 1;
        }
        if (driver == Driver::waits) end = refresh(k);
        queued_refresh = k;
        any = true;
        shown.push_back({frame, k});
        pacer.presented(now, end, frame_time);
        // From the second second on: the very first present of all may wait a whole
        // refresh, before anything is known of them.
        if (now > pit_input_hz) f.longest_block = std::max(f.longest_block, end - now);
        return end;
    };

    // The game: at each retrace a frame, drawn in 0.2 to 1.2 ms, then a sleep to the next.
    uint64_t free_at = 0;
    uint32_t random = 12345;
    const uint64_t frames = uint64_t(seconds * 70.086);
    for (uint64_t i = 1; i <= frames; ++i) {
        random = random * 1103515245 + 12345;
        uint64_t start = std::max(retrace_at(i), free_at);
        uint64_t done = start + ms(0.2 + double(random >> 16 & 1023) / 1023.0);
        finished.push_back(done);
        uint64_t frame = i;
        uint64_t now = done, wake = retrace_at(i + 1);
        // Asked when it sleeps; woken to hand it over at the moment the pacer names, unless
        // the next frame comes first.
        if (driver == Driver::tells && now > phase)
            pacer.refresh_seen(refresh(refresh_before(now)));
        uint64_t at = paced ? pacer.present_at(now, retrace_at(i), wake) : now;
        if (at < wake) now = present(std::max(now, at), frame, retrace_at(i));
        free_at = now;
    }
    f.made = frames;

    // The screen at each refresh from the second second on: the last present shown by then.
    const uint64_t first = refresh_from(pit_input_hz), last = refresh_from(retrace_at(frames)) - 1;
    std::vector<uint64_t> on_screen;
    size_t p = 0;
    uint64_t current = 0;
    for (uint64_t k = 0; k <= last; ++k) {
        while (p < shown.size() && shown[p].refresh <= k) {
            current = shown[p].frame;
            ++p;
        }
        if (k >= first) on_screen.push_back(current);
    }
    f.refreshes = on_screen.size();
    uint64_t since_new = 0;
    std::map<uint64_t, int> stays;
    uint64_t first_frame = on_screen.front(), last_frame = on_screen.back();
    for (size_t j = 0; j < on_screen.size(); ++j) {
        ++stays[on_screen[j]];
        if (j > 0 && on_screen[j] == on_screen[j - 1]) {
            ++f.held;
        } else if (j > 0) {
            f.largest_gap =
                std::max(f.largest_gap, refresh(first + j) - refresh(first + since_new));
            since_new = j;
            uint64_t lag = refresh(first + j) - finished[size_t(on_screen[j] - 1)];
            f.latest = std::max(f.latest, lag);
        }
    }
    // Frames wholly inside the span: shown, or dropped.
    int run = 0;
    bool last_dropped = false;
    for (uint64_t frame = first_frame + 1; frame < last_frame; ++frame) {
        auto s = stays.find(frame);
        if (s == stays.end()) {
            ++f.dropped;
            if (last_dropped) f.dropped_twice = true;
            last_dropped = true;
            continue;
        }
        last_dropped = false;
        ++f.shown;
        ++f.durations[s->second];
    }
    // The rarer of two durations never twice in a row: an even rhythm.
    int rare = 0;
    if (f.durations.size() == 2) {
        auto a = f.durations.begin(), b = std::next(a);
        rare = a->second < b->second ? a->first : b->first;
    }
    for (uint64_t frame = first_frame + 1; frame < last_frame; ++frame) {
        auto s = stays.find(frame);
        run = rare && s != stays.end() && s->second == rare ? run + 1 : 0;
        f.rare_twice = f.rare_twice || run > 1;
    }
    return f;
}

std::string durations_text(const Figures& f) {
    std::string s;
    for (auto [d, n] : f.durations)
        s += (s.empty() ? "" : ", ") + std::to_string(n) + "x" + std::to_string(d);
    return s;
}

void print_row(double hz, Driver d, const Figures& f) {
    if (!std::getenv("SNARLWYRM_PACING_TABLE")) return;
    std::printf(
        "| %6.2f Hz | %-6s | %llu | %llu | %llu (%.1f %%) | %llu | %.1f ms | %s | %.1f ms | "
        "%.2f ms |\n",
        hz, name_of(d), (unsigned long long)f.made, (unsigned long long)f.shown,
        (unsigned long long)f.dropped, 100.0 * double(f.dropped) / double(f.shown + f.dropped),
        (unsigned long long)f.held, in_ms(f.largest_gap), durations_text(f).c_str(),
        in_ms(f.latest), in_ms(f.longest_block));
}

struct Case {
    double hz, said_hz;
    int shortest, longest; // refreshes a frame stays on the screen
};

const Case cases[] = {
    {60, 60, 1, 1}, {59.94, 60, 1, 1}, {75, 75, 1, 2}, {120, 120, 1, 2}, {144, 144, 2, 3},
};

TEST(FramePacing, AtEachRateEveryFrameIsShownInAnEvenRhythmOrOneInSevenDropped) {
    for (Driver driver : {Driver::tells, Driver::waits, Driver::silent}) {
        for (const Case& c : cases) {
            // The display's refreshes at three phases to the game's retraces.
            for (double phase : {3.3, 0.1, 11.7}) {
                SCOPED_TRACE(std::to_string(c.hz) + " Hz, a driver that " + name_of(driver) +
                             ", refreshes from " + std::to_string(phase) + " ms");
                Figures f = simulate(c.hz, c.said_hz, driver, 60, ms(phase));
                if (phase == 3.3) print_row(c.hz, driver, f);
                const double refresh_ms = 1000 / c.hz;
                // A driver that says nothing shows when its refreshes are only when a present
                // has to wait behind another: a refresh then shows its frame a second time.
                const bool silent = driver == Driver::silent;
                const uint64_t misses = silent ? f.refreshes / 500 : 0;
                if (c.hz < retrace_hz) {
                    // Each refresh a new frame; the frames the display has no room for are the
                    // game's excess over it, one in seven, never two in a row.
                    EXPECT_NEAR(double(f.dropped) / double(f.dropped + f.shown),
                                1 - c.hz / retrace_hz, 0.002);
                    EXPECT_FALSE(f.dropped_twice);
                    EXPECT_LE(f.held, misses);
                } else {
                    EXPECT_EQ(f.dropped, 0u) << "a frame never shown";
                    EXPECT_NEAR(double(f.held) / double(f.refreshes), 1 - retrace_hz / c.hz, 0.002);
                }
                ASSERT_FALSE(f.durations.empty());
                if (!silent || c.hz > retrace_hz) {
                    EXPECT_EQ(f.durations.begin()->first, c.shortest) << durations_text(f);
                    EXPECT_EQ(f.durations.rbegin()->first, c.longest) << durations_text(f);
                    EXPECT_FALSE(f.rare_twice)
                        << "the rarer come one at a time: " << durations_text(f);
                    EXPECT_LE(in_ms(f.largest_gap), c.longest * refresh_ms + 0.01);
                } else {
                    EXPECT_LE(f.durations.rbegin()->first, c.longest + 1) << durations_text(f);
                }
                // Where the refreshes' times are known, each frame is on the screen by the first
                // refresh after it has settled; where not, by the one after that.
                double latest = silent ? 2 * refresh_ms : refresh_ms;
                EXPECT_LE(in_ms(f.latest), latest + in_ms(FramePacer::settle_cycles) + 0.01);
                // A present never waits behind another (but the few that tell a silent driver's
                // refreshes); one that waits for its own refresh keeps the game a moment at most.
                double block = driver == Driver::waits
                                   ? in_ms(FramePacer::settle_cycles + FramePacer::latest_cycles)
                               : silent ? refresh_ms
                                        : 0;
                EXPECT_LE(in_ms(f.longest_block), block + 0.01);
            }
        }
    }
}

// Each frame handed over as soon as it is drawn, the display at 60 Hz: the presents queue
// behind each other, the game waits in them, and its frames come at the display's rate.
TEST(FramePacing, WithoutPacingAVsyncDisplayHoldsTheGameToItsRate) {
    Figures f = simulate(60, 60, Driver::silent, 10, ms(3.3), false);
    print_row(60, Driver::silent, f);
    EXPECT_GT(in_ms(f.longest_block), 10.0);
}

// Where nothing is known of the refreshes: each frame once it has settled after its
// retrace, one a refresh period.
TEST(FramePacing, WithoutTheRefreshesTimesOneFrameAPeriod) {
    FramePacer pacer;
    const uint64_t p = pit_input_hz / 60, settle = FramePacer::settle_cycles, t = 100000;
    pacer.set_period(p);
    EXPECT_EQ(pacer.present_at(t, t - settle), t) << "settled: at once";
    EXPECT_EQ(pacer.present_at(t, t), t + settle) << "not yet settled";
    pacer.presented(t, t, t - settle);
    EXPECT_FALSE(pacer.phase_known());
    EXPECT_EQ(pacer.present_at(t + p / 2, t), t + p) << "the next waits for the next period";
    pacer.presented(t + p, t + p, t);
    EXPECT_EQ(pacer.present_at(t + 3 * p, t + 2 * p), t + 3 * p)
        << "a period with none yet, the frame settled: at once";
}

TEST(FramePacing, PresentsThatWaitedTellWhenTheRefreshesAre) {
    FramePacer pacer;
    const uint64_t p = pit_input_hz / 100, t0 = 100 * p; // 10 ms
    pacer.set_period(p);
    const uint64_t refresh = t0 + 4 * p / 10;
    pacer.presented(t0, refresh, t0); // took 4 ms: waited, or only slow?
    EXPECT_FALSE(pacer.phase_known()) << "one long present tells nothing yet";
    // Another that took long, ending 3.7 ms after a whole period: slow, not waiting.
    pacer.presented(refresh + p / 2, refresh + p + 37 * p / 100, refresh + p / 2);
    EXPECT_FALSE(pacer.phase_known());
    // And one ending a whole number of periods after that, to a tenth of a millisecond.
    const uint64_t later = refresh + p + 37 * p / 100 + 2 * p + p / 100;
    pacer.presented(later - 3 * p / 10, later, later - p / 2);
    ASSERT_TRUE(pacer.phase_known());
    const uint64_t lead = FramePacer::lead_cycles;
    // A frame drawn for a retrace just after that refresh goes just before the next.
    EXPECT_EQ(pacer.present_at(later + p / 10, later + p / 20), later + p - lead);
    // Drawn for a retrace too close before a refresh to be settled by it: the one after.
    uint64_t late = later + p - FramePacer::settle_cycles / 2;
    EXPECT_EQ(pacer.present_at(late, late), later + 2 * p - lead);
    // The next refresh's moment after the next frame's retrace, and the next frame not
    // settled by that refresh: the present waits for the driver, so at the last moment
    // before that retrace.
    uint64_t drawn = later + p / 10, next_retrace = later + p - lead - p / 20;
    EXPECT_EQ(pacer.present_at(drawn, drawn - p / 20, next_retrace),
              next_retrace - FramePacer::latest_cycles);
    // A driver whose last present did not wait: at once.
    pacer.presented(drawn, drawn, drawn - p / 20);
    drawn += p;
    next_retrace += p;
    EXPECT_EQ(pacer.present_at(drawn, drawn - p / 20, next_retrace), drawn);
    EXPECT_EQ(pacer.present_at(drawn, drawn - p / 20), later + 2 * p - lead)
        << "not busy: just before its refresh";
}

// Two frames settled before the same refresh (a menu's pointer moved twice): the second
// goes to the refresh after, not behind the first.
TEST(FramePacing, OneFrameARefresh) {
    FramePacer pacer;
    const uint64_t p = pit_input_hz / 50, lead = FramePacer::lead_cycles; // 20 ms
    pacer.set_period(p);
    pacer.refresh_seen(5 * p);                            // refreshes at 100 ms, 120 ms, ...
    uint64_t a = pacer.present_at(4 * p + p / 10, 4 * p); // drawn for 80 ms
    ASSERT_EQ(a, 5 * p - lead);
    pacer.presented(a, a, 4 * p);
    uint64_t b_time = 4 * p + 7 * p / 10; // drawn for 94 ms, settled by 96
    EXPECT_EQ(pacer.present_at(a + p / 100, b_time), 6 * p - lead);
}

// A recording watched hands frames over as they come: one goes only to a refresh that has
// none yet, so that it never waits behind another.
TEST(FramePacing, AFrameAsItComesGoesOnlyToAFreeRefresh) {
    FramePacer pacer;
    const uint64_t p = pit_input_hz / 100, t = 50 * p;
    pacer.set_period(p);
    EXPECT_TRUE(pacer.refresh_free(t)) << "nothing handed over yet";
    pacer.presented(t, t, t);
    EXPECT_FALSE(pacer.refresh_free(t + p / 2)) << "phase unknown: in the same period";
    EXPECT_TRUE(pacer.refresh_free(t + p));
    pacer.refresh_seen(t + p + p / 5); // a refresh at 12 ms after t
    pacer.presented(t + p, t + p, t + p);
    EXPECT_FALSE(pacer.refresh_free(t + p + p / 10)) << "the refresh at 12 ms has a frame";
    EXPECT_TRUE(pacer.refresh_free(t + p + p / 2)) << "the next has none";
}

} // namespace
