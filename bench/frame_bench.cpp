// Frames of the frame loop and of the insect wave on the headless machine. The retrace
// and the wave's four-tick pacing only move virtual time, so a frame costs what its game
// code and the machine calls inside it cost.
#include <benchmark/benchmark.h>

#include "bench/stage.h"
#include "bench/timing.h"
#include "game/game_run.h"
#include "game/game_state.h"
#include "game/insect_wave.h"
#include "machine/keyboard.h"
#include "machine/testing.h"

namespace {

constexpr int chain_frames = 5000; // far more than a chain of 200 needs to come in

// Brings every creature in use out, the chain too, and keeps them out for a frame.
bool everything_out(bool with_chain, std::string* missing) {
    if (with_chain && !bench::bring_chain_out(chain_frames)) {
        *missing = "the chain never came fully onto the screen";
        return false;
    }
    for (int attempt = 0; attempt < 4; ++attempt) {
        bench::bring_creatures_out();
        run_frame();
        *missing = bench::missing_creatures(with_chain);
        if (missing->empty()) return true;
    }
    return false;
}

// How many creatures are on the screen after a timed frame (every timed frame starts
// from the same place, so the last one speaks for all).
void report_out(benchmark::State& state) {
    state.counters["creatures_out"] = bench::creatures_out().total();
}

// The first frames of level 1 once its chain of nine has come in, with whatever else
// has come out by then.
void BM_Frame_Level1(benchmark::State& state) {
    bench::start_machine();
    bench::start_level(1);
    if (!bench::bring_chain_out(chain_frames)) {
        state.SkipWithError("the chain never came fully onto the screen");
        return;
    }
    bench::Snapshot start;
    start.take();
    bench::time_each(
        state, [&] { start.restore(); }, [] { run_frame(); });
    report_out(state);
    bench::stop_machine();
}
BENCHMARK(BM_Frame_Level1)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Level 500 with all of it on the screen at once: 100 segments, 11 spiders, 21 each of
// bees, mosquitos and dragonflies, 6 beetles, 2 earwigs and 3 worms.
void BM_Frame_Level500_AllOut(benchmark::State& state) {
    bench::start_machine();
    bench::start_level(last_level);
    std::string missing;
    if (!everything_out(true, &missing)) {
        state.SkipWithError(("not every creature came out: " + missing).c_str());
        return;
    }
    bench::Snapshot start;
    start.take();
    bench::time_each(
        state, [&] { start.restore(); }, [] { run_frame(); });
    report_out(state);
    bench::stop_machine();
}
BENCHMARK(BM_Frame_Level500_AllOut)->UseManualTime()->Unit(benchmark::kMicrosecond);

// A long level-500 game that begins with everything out and then goes its own way: the
// creatures leave and come back as they do in play. Each iteration is the next frame.
void BM_Frame_Level500_Play(benchmark::State& state) {
    bench::start_machine();
    bench::start_level(last_level);
    std::string missing;
    if (!everything_out(true, &missing)) {
        state.SkipWithError(("not every creature came out: " + missing).c_str());
        return;
    }
    double out = 0;
    for (auto _ : state) {
        run_frame();
        benchmark::ClobberMemory();
        state.PauseTiming();
        out += bench::creatures_out().total();
        state.ResumeTiming();
    }
    state.counters["creatures_out"] = benchmark::Counter(out, benchmark::Counter::kAvgIterations);
    bench::stop_machine();
}
BENCHMARK(BM_Frame_Level500_Play)->Unit(benchmark::kMicrosecond);

// One frame of the insect wave at level 500 with every creature but the chain out. A
// waiting Esc ends the wave after its first frame; the driver reset that Esc makes is
// timed with it.
void BM_InsectWaveFrame_Level500(benchmark::State& state) {
    bench::start_machine();
    bench::start_level(last_level);
    // A first wave obtains the wave's counters, as the first wave of a run does.
    machine::testing::type_key(machine::key_esc);
    insect_wave();
    mouse_for_play();
    wave_running = 1;
    men_left = 3;
    std::string missing;
    if (!everything_out(false, &missing)) {
        state.SkipWithError(("not every creature came out: " + missing).c_str());
        return;
    }
    bench::Snapshot start;
    start.take();
    bench::time_each(
        state,
        [&] {
            mouse_for_play();
            start.restore();
            machine::keyboard_discard();
            machine::testing::type_key(machine::key_esc);
        },
        [] { insect_wave(); });
    report_out(state);
    bench::stop_machine();
}
BENCHMARK(BM_InsectWaveFrame_Level500)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
