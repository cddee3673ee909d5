// Times only the work of each iteration: whatever puts the game back to its starting
// place in between is left out of the figures.
#pragma once
#include <benchmark/benchmark.h>

#include <chrono>

namespace bench {

template <class Prepare, class Work>
void time_each(benchmark::State& state, Prepare prepare, Work work) {
    using clock = std::chrono::steady_clock;
    for (auto _ : state) {
        prepare();
        benchmark::ClobberMemory();
        clock::time_point start = clock::now();
        work();
        benchmark::ClobberMemory();
        clock::time_point end = clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}

} // namespace bench
