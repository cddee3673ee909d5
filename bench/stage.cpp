/*
 * Prepares a game on the headless machine for timing and puts it back to one starting point
 * between timed frames. Nearly everything works on the game's own global variables, so the order
 * of calls matters: start_machine(), then start_level(), then the functions that bring creatures
 * onto the screen, then Snapshot::take(). The bring-out functions force creatures out through
 * their own update code, and creatures_out() judges the result by position and active flag.
 * Snapshot copies a fixed list of memory regions and the timer counters, and restore() also
 * reseeds the random generator so that repeated frames draw the same numbers.
 */
#include "bench/stage.h"

#include <cstring>
#include <type_traits>

#include "game/creatures/bee.h"
#include "game/creatures/beetle.h"
#include "game/creatures/dragonfly.h"
#include "game/creatures/earwig.h"
#include "game/creatures/mosquito.h"
#include "game/creatures/segment.h"
#include "game/creatures/spider.h"
#include "game/creatures/worm.h"
#include "game/game_run.h"
#include "game/game_state.h"
#include "game/playfield.h"
#include "machine/headless/headless.h"
#include "machine/testing.h"
#include "machine/video.h"
#include "platform/mouse.h"
#include "platform/sound.h"
#include "platform/timer.h"
#include "platform/video.h"

namespace bench {
namespace {

constexpr int16_t status_bottom = 8; // rows 0..7 are the status line

// The whole sprite must fit, taken as 8 rows high for every kind. One that just touches the right
// or bottom edge still counts.
bool on_screen(int x, int y, int width) {
    return x >= 0 && x + width <= screen_width && y >= status_bottom && y + 8 <= screen_height;
}

// Where the i-th of n creatures comes out: spread over the columns, a margin from either
// edge, and over the upper field, so none leaves the screen for a good many frames.
int16_t spread_x(int i, int n, int width) {
    // On a screen 320 wide, 21 creatures of width 8 have 280 columns of room: number 1 gets 16 +
    // 280 / 20 = 30, rounded down to 24, and number 20 gets 296. A lone creature divides by 1 and
    // lands at 16.
    constexpr int margin = 16;
    int room = screen_width - width - 2 * margin;
    return int16_t((margin + room * i / (n > 1 ? n - 1 : 1)) & ~7);
}
int16_t spread_y(int i, int top, int bottom) {
    // Steps of 24 rows that wrap within the range: from 8 to 120, number 4 gets row 104 and number
    // 5 gets 8 + 120 % 112 = 16.
    return int16_t(top + (i * 24) % (bottom - top));
}

struct Region {
    void* at;
    size_t size;
};

// Takes the object by reference so that sizeof covers a whole array. Through a pointer it would
// give the pointer's size, which is why the screen, background and sound queues are listed with
// explicit sizes.
template <class T> Region region(T& object) {
    static_assert(std::is_trivially_copyable_v<std::remove_all_extents_t<T>>);
    return Region{&object, sizeof object};
}

// The saved bytes carry no labels, so take() and restore() rely on getting the same regions in the
// same order. A variable that frames change but that is absent here carries over from one timed
// frame to the next.
std::vector<Region> regions() {
    return {
        region(segments),
        region(spiders),
        region(bees),
        region(mosquitos),
        region(dragonflies),
        region(beetles),
        region(earwigs),
        region(worms),
        region(mushroom_grid),
        region(segment_grid),
        region(redraw_list),
        region(redraw_count),
        region(field_mushroom_count),
        Region{screen, frame_bytes},
        Region{background_buffer, frame_bytes},
        Region{effect_queue, queue_notes * sizeof(Note)},
        Region{loop_queue, queue_notes * sizeof(Note)},
        region(effect_count),
        region(effect_pos),
        region(effect_wait),
        region(effect_active),
        region(loop_count),
        region(loop_pos),
        region(loop_wait),
        region(loop_active),
        region(sound_busy),
        region(sound_enabled),
        region(chain_count),
        region(level),
        region(men_left),
        region(score),
        region(extra_man_points),
        region(insect_wave_done),
        region(segment_count),
        region(spider_count),
        region(bee_count),
        region(mosquito_count),
        region(dragonfly_count),
        region(earwig_count),
        region(beetle_count),
        region(worm_count),
        region(segments_left),
        region(player_x),
        region(player_y),
        region(player_hit),
        region(shot_x),
        region(shot_y),
        region(shot_active),
        region(wave_running),
        region(bee_release),
        region(mosquito_release),
        region(dragonfly_release),
        region(field_up_requests),
        region(field_down_requests),
        region(score_text),
    };
}

constexpr uint16_t frame_seed = 0x5EED;

} // namespace

void start_machine() {
    machine::testing::reset_machine();
    auto& headless = machine::headless::state();
    headless.limit = UINT64_MAX;
    headless.keep_speaker_log = false;
    set_video_mode(machine::mode_vga_256);
    init_hot_zones();
    // stop_machine() leaves the queues allocated, so a later start finds the pointer set and
    // reuses them.
    if (effect_queue == nullptr) alloc_sound_queues();
    Palette::clear();
    Palette::build_game();
    Palette::load();
    install_timer();
    new_field();
}

void stop_machine() {
    if (timer_installed()) restore_timer();
}

void start_level(int16_t level_number) {
    level = level_number;
    set_level_counts();
    men_left = 3;
    player_can_die = 0;
    score = 0;
    extra_man_points = 0;
    insect_wave_done = 0;
    field_up_requests = field_down_requests = 0;
    shot_active = 0;
    shot_x = no_shot;
    wave_running = 1;
    show_background();
    reset_creatures();
    setup_chain();
    mouse_for_play();
    // Seeded last, so the first frame starts at the same point of the random sequence however many
    // numbers the set-up drew.
    random_seed(frame_seed);
}

bool bring_chain_out(int max_frames) {
    for (int frame = 0; frame < max_frames; ++frame) {
        // One fewer than segment_count is expected out. Looking before running means a chain
        // already out costs no frame.
        if (creatures_out().segments == segment_count - 1) return true;
        run_frame();
    }
    return false;
}

// Creatures already out are left alone, so a repeated call only mends what is missing. An inactive
// one goes through its own update() first, which sets up its other fields, and only then is its
// position overwritten. The chain is not touched.
void bring_creatures_out() {
    for (int i = 0; i < bee_count; ++i) {
        Bee& b = bees[i];
        if (on_screen(b.x, b.y, 8) && b.active) continue;
        if (!b.active) {
            // Set again for each bee, so none depends on what the previous update left in it.
            bee_release = 1;
            b.update(); // comes out above the screen, as released bees do
        }
        b.x = spread_x(i, bee_count, 8);
        b.y = spread_y(i, 8, 120);
    }
    for (int i = 0; i < mosquito_count; ++i) {
        Mosquito& m = mosquitos[i];
        if (on_screen(m.x, m.y, 8) && m.active) continue;
        if (!m.active) {
            mosquito_release = 1;
            m.update();
        }
        m.x = spread_x(i, mosquito_count, 8);
        // Bees are placed on rows that are multiples of 8 and mosquitos 4 rows off them, so the
        // two never get the same place even where their columns agree.
        m.y = spread_y(i, 12, 124);
    }
    for (int i = 0; i < dragonfly_count; ++i) {
        Dragonfly& d = dragonflies[i];
        if (on_screen(d.x, d.y, 16) && d.active) continue;
        if (!d.active) {
            dragonfly_release = 1;
            d.update();
        }
        d.x = spread_x(i, dragonfly_count, 16);
        // The range of 96 rows holds four steps, giving rows 16, 40, 64 and 88. Neighbours whose
        // columns overlap are therefore 24 rows apart.
        d.y = spread_y(i, 16, 112);
    }
    for (int i = 0; i < spider_count; ++i) {
        Spider& s = spiders[i];
        if (!s.active) {
            // With the wait already run up, the update brings the spider out now instead of ticks
            // later.
            s.counter->value = spider_wait_ticks;
            s.update(); // comes out beyond one side edge in the spiders' band
        }
        // Only the column changes; the row stays the one its update chose.
        if (!on_screen(s.x, s.y, 16)) s.x = spread_x(i, spider_count, 16);
    }
    for (int i = 0; i < beetle_count; ++i) {
        Beetle& b = beetles[i];
        if (b.active && on_screen(b.x, b.y, 8)) continue;
        // Out afresh beyond a side edge, on its walk in; then taken past that walk to
        // the leg that follows it, down its edge.
        b.active = 0;
        b.timer->value = beetle_wait_ticks;
        b.update();
        b.leg = int16_t(b.leg + 1);
        b.x = b.from_left == 1 ? 0 : 312;
        // Beetles go down in pairs: 0 and 1 at row 120, 2 and 3 at 128, 4 and 5 at 136.
        b.y = int16_t(120 + 8 * (i / 2));
    }
    for (int i = 0; i < earwig_count; ++i) {
        Earwig& e = earwigs[i];
        if (!e.active) {
            e.timer->value = crossing_wait_ticks;
            e.update();
        }
        if (!on_screen(e.x, e.y, 16)) e.x = spread_x(i, earwig_count, 16);
    }
    for (int i = 0; i < worm_count; ++i) {
        Worm& w = worms[i];
        if (!w.active) {
            w.timer->value = crossing_wait_ticks;
            w.update();
        }
        if (!on_screen(w.x, w.y, 16)) w.x = spread_x(i, worm_count, 16);
    }
}

// The widths here must match those in bring_creatures_out(), or a creature placed there could
// still count as missing.
CreaturesOut creatures_out() {
    CreaturesOut out{};
    for (int i = 0; i < segment_count; ++i)
        out.segments += segments[i].alive && on_screen(segments[i].x, segments[i].y, 8);
    for (int i = 0; i < spider_count; ++i)
        out.spiders += spiders[i].active && on_screen(spiders[i].x, spiders[i].y, 16);
    for (int i = 0; i < bee_count; ++i)
        out.bees += bees[i].active && on_screen(bees[i].x, bees[i].y, 8);
    for (int i = 0; i < mosquito_count; ++i)
        out.mosquitos += mosquitos[i].active && on_screen(mosquitos[i].x, mosquitos[i].y, 8);
    for (int i = 0; i < dragonfly_count; ++i)
        out.dragonflies +=
            dragonflies[i].active && on_screen(dragonflies[i].x, dragonflies[i].y, 16);
    for (int i = 0; i < beetle_count; ++i)
        out.beetles += beetles[i].active && on_screen(beetles[i].x, beetles[i].y, 8);
    for (int i = 0; i < earwig_count; ++i)
        out.earwigs += earwigs[i].active && on_screen(earwigs[i].x, earwigs[i].y, 16);
    for (int i = 0; i < worm_count; ++i)
        out.worms += worms[i].active && on_screen(worms[i].x, worms[i].y, 16);
    return out;
}

std::string missing_creatures(bool with_chain) {
    CreaturesOut out = creatures_out();
    std::string missing;
    auto check = [&](const char* kind, int seen, int in_use) {
        // Adds for example "bees 20/21 " when one of 21 is not out. A kind with none in use
        // compares 0 with 0 and adds nothing.
        if (seen != in_use)
            missing +=
                std::string(kind) + " " + std::to_string(seen) + "/" + std::to_string(in_use) + " ";
    };
    if (with_chain) check("segments", out.segments, segment_count - 1);
    check("spiders", out.spiders, spider_count);
    check("bees", out.bees, bee_count);
    check("mosquitos", out.mosquitos, mosquito_count);
    check("dragonflies", out.dragonflies, dragonfly_count);
    check("beetles", out.beetles, beetle_count);
    check("earwigs", out.earwigs, earwig_count);
    check("worms", out.worms, worm_count);
    return missing;
}

void Snapshot::take() {
    bytes_.clear();
    for (const Region& r : regions()) {
        const auto* from = static_cast<const unsigned char*>(r.at);
        bytes_.insert(bytes_.end(), from, from + r.size);
    }
    counters_.clear();
    // The walk starts after the list's head. Only values are kept, in list order, so counters the
    // timed work needs should exist before the snapshot is taken.
    for (UserCounter* c = counter_list.next; c != nullptr; c = c->next)
        counters_.push_back(c->value);
}

// Needs an earlier take(): the sizes come from the region list, not from what was saved.
void Snapshot::restore() const {
    const unsigned char* from = bytes_.data();
    for (const Region& r : regions()) {
        std::memcpy(r.at, from, r.size);
        from += r.size;
    }
    size_t i = 0;
    // Values go back by position. Counters added at the end since the snapshot keep their present
    // value.
    for (UserCounter* c = counter_list.next; c != nullptr && i < counters_.size(); c = c->next)
        c->value = counters_[i++];
    // The generator's state is not among the regions, so it returns to the fixed seed, not to
    // where it stood at take().
    random_seed(frame_seed);
}

} // namespace bench
