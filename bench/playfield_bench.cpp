// The playfield's heavy moments: a redraw list drawn when it is full, and the one-row
// field scrolls.
#include <benchmark/benchmark.h>

#include <cstring>

#include "bench/stage.h"
#include "bench/timing.h"
#include "game/game_state.h"
#include "game/playfield.h"

namespace {

// A full list (every slot but the unused slot 0) over the whole grid: field and zone
// rows, every strength, emptied cells among them.
void fill_redraw_list() {
    redraw_count = 0;
    for (int i = 1; i < redraw_slots; ++i) {
        int cell = (i * 7) % (grid_columns * grid_rows);
        append_redraw(int16_t(cell % grid_columns), int16_t(cell / grid_columns), uint8_t(i % 6));
    }
}

void BM_RedrawListDrain_Full(benchmark::State& state) {
    bench::start_machine();
    fill_redraw_list();
    if (redraw_count != redraw_slots - 1) {
        state.SkipWithError("the redraw list did not fill");
        return;
    }
    static RedrawEntry full[redraw_slots];
    std::memcpy(full, redraw_list, sizeof full);
    bench::time_each(
        state,
        [] {
            std::memcpy(redraw_list, full, sizeof full);
            redraw_count = redraw_slots - 1;
        },
        [] { Playfield::draw_redraw_list(); });
    if (redraw_count != 0) state.SkipWithError("the list was not drained");
    state.SetItemsProcessed(state.iterations() * (redraw_slots - 1));
    bench::stop_machine();
}
BENCHMARK(BM_RedrawListDrain_Full)->UseManualTime()->Unit(benchmark::kMicrosecond);

// Scrolls repeat on the same field; what a scroll costs does not depend on which
// mushrooms it moves.
void BM_FieldScroll_Up(benchmark::State& state) {
    bench::start_machine();
    for (auto _ : state) {
        field_up_requests = 1;
        scroll_field_up();
        benchmark::ClobberMemory();
    }
    bench::stop_machine();
}
BENCHMARK(BM_FieldScroll_Up)->Unit(benchmark::kMicrosecond);

void BM_FieldScroll_Down(benchmark::State& state) {
    bench::start_machine();
    for (auto _ : state) {
        field_down_requests = 1;
        scroll_field_down();
        benchmark::ClobberMemory();
    }
    bench::stop_machine();
}
BENCHMARK(BM_FieldScroll_Down)->Unit(benchmark::kMicrosecond);

} // namespace
