// Many whole games played in-process from generated input: the mouse roaming, the fire
// button held and let go, pauses on the right button, the sound toggled, stray keys and
// Esc, at any Difficulty Level, Men and Invincibility. At every retrace the game passes,
// every index the game keeps into a global array and every pending redraw entry must be
// in range, and every creature in play must be where its kind can be.
//
// A short soak runs with the other tests. scripts/soak.sh runs a long one:
//   SNARLWYRM_SOAK_GAMES=N  games to play (default 100)
//   SNARLWYRM_SOAK_SEED=S   the first game's seed (default 1); game k uses S + k
#include <gtest/gtest.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "game/creatures/bee.h"
#include "game/creatures/bee_art.h"
#include "game/creatures/beetle.h"
#include "game/creatures/beetle_art.h"
#include "game/creatures/dragonfly.h"
#include "game/creatures/dragonfly_art.h"
#include "game/creatures/earwig.h"
#include "game/creatures/earwig_art.h"
#include "game/creatures/mosquito.h"
#include "game/creatures/segment.h"
#include "game/creatures/spider.h"
#include "game/creatures/spider_art.h"
#include "game/creatures/worm.h"
#include "game/creatures/worm_art.h"
#include "game/game_run.h"
#include "game/game_state.h"
#include "game/playfield.h"
#include "machine/dos.h"
#include "machine/testing.h"
#include "machine/timer.h"
#include "machine/video.h"
#include "platform/mouse.h"
#include "platform/sound.h"
#include "platform/timer.h"
#include "platform/video.h"
#include "records/data_file.h"
#include "shell/main_flow.h"
#include "tests/records/records_support.h"

namespace {

// What the observer saw in the current game.
struct Watch {
    long frames = 0;
    std::vector<std::string> faults;
    int faults_seen = 0;
};
Watch watch;

void fault(const char* format, ...) __attribute__((format(printf, 1, 2)));
void fault(const char* format, ...) {
    ++watch.faults_seen;
    if (watch.faults.size() >= 12) return;
    char text[240];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    watch.faults.push_back("frame " + std::to_string(watch.frames) + ": " + text);
}

bool within(long value, long low, long high) {
    return low <= value && value <= high;
}

#define CHECK_RANGE(what, value, low, high)                                                        \
    do {                                                                                           \
        if (!within(long(value), low, high))                                                       \
            fault("%s is %ld, outside %ld..%ld", what, long(value), long(low), long(high));        \
    } while (0)

template <size_t N, size_t B> bool one_of(const uint8_t* image, const uint8_t (&images)[N][B]) {
    for (size_t i = 0; i < N; ++i)
        if (image == images[i]) return true;
    return false;
}

void check_counts() {
    CHECK_RANGE("level", level, 1, last_level);
    CHECK_RANGE("men_left", men_left, -5, 99); // six touches in the last frame
    CHECK_RANGE("segment_count", segment_count, 0, segment_capacity);
    CHECK_RANGE("segments_left", segments_left, 0, segment_count);
    CHECK_RANGE("spider_count", spider_count, 0, spider_capacity);
    CHECK_RANGE("bee_count", bee_count, 0, bee_capacity);
    CHECK_RANGE("mosquito_count", mosquito_count, 0, mosquito_capacity);
    CHECK_RANGE("dragonfly_count", dragonfly_count, 0, dragonfly_capacity);
    CHECK_RANGE("earwig_count", earwig_count, 0, earwig_capacity);
    CHECK_RANGE("beetle_count", beetle_count, 0, beetle_capacity);
    CHECK_RANGE("worm_count", worm_count, 0, worm_capacity);
    CHECK_RANGE("field_up_requests", field_up_requests, 0, 10000);
    CHECK_RANGE("field_down_requests", field_down_requests, 0, 10000);
}

void check_field() {
    CHECK_RANGE("redraw_count", redraw_count, 0, redraw_slots - 1);
    for (int i = 1; i <= redraw_count && i < redraw_slots; ++i) {
        const RedrawEntry& e = redraw_list[i];
        if (!within(e.column, 0, grid_columns - 1) || !within(e.row, 0, grid_rows - 1) ||
            e.value > 5)
            fault("redraw entry %d is (%d, %d, %d)", i, e.column, e.row, e.value);
    }
    for (int i = 0; i < grid_columns * grid_rows; ++i) {
        if (mushroom_grid[i] > 5) fault("mushroom cell %d holds %d", i, mushroom_grid[i]);
        if (segment_grid[i] > 1) fault("segment cell %d holds %d", i, segment_grid[i]);
    }
}

void check_player() {
    CHECK_RANGE("player_x", player_x, 0, 312);
    CHECK_RANGE("player_y", player_y, 144, 192);
    if (shot_x != no_shot) {
        CHECK_RANGE("shot_x", shot_x, 0, 319);
        CHECK_RANGE("shot_y", shot_y, 0, 199);
    }
}

void check_chain() {
    for (int i = 1; i < segment_count && i < segment_capacity; ++i) {
        const Segment& s = segments[i];
        if (s.leader != &segments[i - 1]) fault("segment %d does not follow record %d", i, i - 1);
        if (!s.alive) continue;
        if (!within(s.x, 0, segment_max_x) || !within(s.y, -8 * segment_capacity, segment_max_y))
            fault("segment %d at (%d, %d)", i, s.x, s.y);
        if (!within(s.steps_left, 0, 8)) fault("segment %d has %d steps left", i, s.steps_left);
        if (!within(s.direction, LEFT, CLIMB_LEFT) || !within(s.next_direction, LEFT, CLIMB_LEFT))
            fault("segment %d has directions %d, %d", i, s.direction, s.next_direction);
        if (s.steps_left == 0 && (s.x % 8 != 0 || s.y % 8 != 0))
            fault("segment %d off the lattice at (%d, %d) on a boundary", i, s.x, s.y);
    }
}

void check_creatures() {
    for (int i = 0; i < spider_count && i < spider_capacity; ++i) {
        const Spider& s = spiders[i];
        if (!s.active) continue;
        if (!within(s.x, -16, 320) || !within(s.y, 112, 192) || !within(s.frame_index, 0, 2) ||
            !within(s.frame_timer, 0, 8) || s.diagonal_steps > 16 || s.vertical_steps > 16 ||
            s.side > 1 || !within(s.move_code, MOVE_UP, MOVE_DOWN_RIGHT) ||
            !one_of(s.frame, spider_images))
            fault("spider %d at (%d, %d) frame %d/%d steps %d/%d side %d move %d", i, s.x, s.y,
                  s.frame_index, s.frame_timer, s.diagonal_steps, s.vertical_steps, s.side,
                  s.move_code);
    }
    for (int i = 0; i < mosquito_count && i < mosquito_capacity; ++i) {
        const Mosquito& m = mosquitos[i];
        if (m.active && (!within(m.x, 0, 312) || !within(m.y, -192, 201)))
            fault("mosquito %d at (%d, %d)", i, m.x, m.y);
    }
    for (int i = 0; i < bee_count && i < bee_capacity; ++i) {
        const Bee& b = bees[i];
        if (b.active &&
            (!within(b.x, 0, 312) || b.x % 8 != 0 || !within(b.y, -192, 201) || b.hits_left > 2 ||
             !within(b.frame_timer, 0, 8) || !one_of(b.image, bee_images)))
            fault("bee %d at (%d, %d) hits %d timer %d", i, b.x, b.y, b.hits_left, b.frame_timer);
    }
    for (int i = 0; i < dragonfly_count && i < dragonfly_capacity; ++i) {
        const Dragonfly& d = dragonflies[i];
        if (d.active &&
            (!within(d.x, -144, 448) || !within(d.y, -192, 203) || !within(d.step, 0, 7) ||
             !within(d.step_length, 5, 24) || !within(d.step_timer, 1, 24) ||
             !within(d.frame_timer, 0, 2) || !one_of(d.image, dragonfly_images)))
            fault("dragonfly %d at (%d, %d) step %d of %d, timer %d", i, d.x, d.y, d.step,
                  d.step_length, d.step_timer);
    }
    for (int i = 0; i < beetle_count && i < beetle_capacity; ++i) {
        const Beetle& b = beetles[i];
        if (b.active &&
            (!within(b.x, -320, 632) || !within(b.y, 120, 192) || !within(b.leg, 0, 4) ||
             !within(b.frame_timer, 0, 7) || !one_of(b.image, beetle_images)))
            fault("beetle %d at (%d, %d) leg %d timer %d", i, b.x, b.y, b.leg, b.frame_timer);
    }
    // Crossers come out up to 19 widths beyond an edge and leave one pixel past the other.
    for (int i = 0; i < earwig_count && i < earwig_capacity; ++i) {
        const Earwig& e = earwigs[i];
        if (e.active && (!within(e.x, -320, 624) || !within(e.y, 16, 80) ||
                         !within(e.frame_timer, 0, 8) || !one_of(e.image, earwig_images)))
            fault("earwig %d at (%d, %d) timer %d", i, e.x, e.y, e.frame_timer);
    }
    for (int i = 0; i < worm_count && i < worm_capacity; ++i) {
        const Worm& w = worms[i];
        if (w.active && (!within(w.x, -320, 624) || (w.y != 112 && w.y != 120 && w.y != 128) ||
                         !within(w.frame_timer, 0, 8) || !one_of(w.image, worm_images)))
            fault("worm %d at (%d, %d) timer %d", i, w.x, w.y, w.frame_timer);
    }
}

void check_state() {
    ++watch.frames;
    check_counts();
    check_field();
    check_player();
    check_chain();
    check_creatures();
}

struct Game {
    uint32_t seed;
    int16_t start;
    int16_t men;
    int16_t can_die;
    double end_ms; // Esc
};

// One game's options and input. A quarter of the games are at the settings that reach
// the high-score table.
Game schedule_game(uint32_t seed) {
    using namespace machine::testing;
    std::mt19937 random(seed);
    auto between = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    Game game{seed, 1, 8, 1, 0};
    if (between(0, 3) != 0) {
        game.start = int16_t(between(1, last_level));
        game.men = int16_t(between(1, 99));
        game.can_die = int16_t(between(0, 1));
    }
    double length = between(15, 45) * 1000.0;
    double t = 500;
    while (t < length) {
        switch (between(0, 9)) {
        case 0:
        case 1:
        case 2:
            schedule_move(t, between(0, 319), between(100, 199));
            break;
        case 3:
        case 4:
        case 5: // fire for a while, steering meanwhile
            schedule_button(t, 0, true);
            for (int k = between(0, 4); k > 0; --k) {
                t += between(20, 600);
                schedule_move(t, between(0, 319), between(140, 199));
            }
            t += between(20, 1500);
            schedule_button(t, 0, false);
            break;
        case 6: // a pause: held, let go, clicked again
            // Held for a few frames, so that a frame's start sees it (a shorter press only
            // fires); the click that resumes is let go within the game's 300 ms wait, and
            // nothing is pressed before that wait is over: a press then is not seen, and
            // the next click would start a pause that waits for a click no script gives.
            schedule_button(t, 1, true);
            t += between(50, 400);
            schedule_button(t, 1, false);
            t += between(50, 1500);
            schedule_button(t, 1, true);
            t += between(30, 200);
            schedule_button(t, 1, false);
            t += 400;
            break;
        case 7:
            schedule_key(t, 's');
            break;
        case 8:
            schedule_key(t, uint8_t(between(0, 1) ? 'S' : between(32, 126)));
            break;
        default:
            schedule_extended(t, uint8_t(between(0, 1) ? 72 : 80));
            break;
        }
        t += between(0, 1200);
    }
    // Esc ends the game; then the key after it, and a name, a date and Esc for the table.
    game.end_ms = t;
    schedule_key(t, 27);
    const char keys[] = {'x', 'Z', 'Y', 'X', 13, 13, 27, 27};
    for (char k : keys) {
        t += 300;
        schedule_key(t, uint8_t(k));
    }
    // A game that is still running a minute after all that has hung.
    close_window_at_ms(t + 60000);
    return game;
}

std::string describe(const Game& g) {
    char text[120];
    std::snprintf(text, sizeof text, "seed %u: Difficulty Level %d, Men %d, Invincibility %s",
                  unsigned(g.seed), g.start, g.men, g.can_die ? "OFF" : "ON");
    return text;
}

long environment_number(const char* name, long fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != 0 ? std::strtol(value, nullptr, 10) : fallback;
}

class Soak : public ::testing::Test {
  protected:
    void SetUp() override {
        machine::testing::reset_machine();
        set_video_mode(machine::mode_vga_256);
        load_high_scores();
        if (effect_queue == nullptr) alloc_sound_queues();
    }
    void TearDown() override {
        machine::testing::set_retrace_observer(nullptr);
        if (timer_installed()) restore_timer();
        // The options as a fresh start has them, for the tests that follow.
        start_level = 1;
        men_option = 8;
        player_can_die = 1;
    }
    records_test::ScratchDirectory directory_;
};

TEST_F(Soak, GamesFromGeneratedInputKeepEveryIndexInRange) {
    long games = environment_number("SNARLWYRM_SOAK_GAMES", 100);
    uint32_t first_seed = uint32_t(environment_number("SNARLWYRM_SOAK_SEED", 1));
    long frames = 0;
    for (long k = 0; k < games; ++k) {
        machine::testing::reset_machine();
        set_video_mode(machine::mode_vga_256);
        init_hot_zones();
        install_timer();
        Game game = schedule_game(first_seed + uint32_t(k));
        start_level = game.start;
        men_option = game.men;
        player_can_die = game.can_die;
        watch = Watch{};
        machine::testing::set_retrace_observer(check_state);
        std::string ended = "returned";
        try {
            play_game_and_offer();
        } catch (const machine::WindowClosed&) {
            char where[160];
            std::snprintf(where, sizeof where,
                          "was still running a minute after its last key (video mode %d, "
                          "wave_running %d, men_left %d, %ld frames)",
                          int(machine::bios_video_mode()), wave_running, men_left, watch.frames);
            ended = where;
        } catch (const machine::ProgramExit& e) {
            ended = "ended the program with status " + std::to_string(e.status);
        }
        machine::testing::set_retrace_observer(nullptr);
        restore_timer();
        frames += watch.frames;
        SCOPED_TRACE(describe(game));
        EXPECT_EQ(ended, "returned");
        // Nothing reaches the shooter within its first second, so even a game lost at once
        // passes that many retraces under the observer.
        EXPECT_GT(watch.frames, 70) << "the game was not watched";
        std::string seen;
        for (const std::string& f : watch.faults)
            seen += f + "\n";
        EXPECT_EQ(watch.faults_seen, 0) << seen;
    }
    std::printf("soak: %ld games, %ld frames\n", games, frames);
}

// The checks themselves see a state out of range: each case spoils one thing in an
// otherwise sound state.
TEST(SoakChecks, SeeEachKindOfStateOutOfRange) {
    struct Case {
        const char* what;
        void (*spoil)();
    };
    const Case cases[] = {
        {"redraw_count", [] { redraw_count = redraw_slots; }},
        {"redraw entry",
         [] {
             redraw_count = 1, redraw_list[1] = {grid_columns, 0, 1};
         }},
        {"mushroom cell", [] { mushroom_grid[999] = 6; }},
        {"segment cell", [] { segment_grid[0] = 2; }},
        {"spider", [] { spider_count = 1, spiders[0].active = 1, spiders[0].y = 111; }},
        {"segment",
         [] {
             segment_count = 2;
             segments[1] = segments[0];
             segments[1].leader = &segments[0];
             segments[1].alive = 1;
             segments[1].steps_left = 4;
             segments[1].direction = segments[1].next_direction = LEFT;
             segments[1].x = 313;
             segments[1].y = 0;
         }},
        {"bee", [] { bee_count = 1, bees[0].active = 1, bees[0].x = 4; }},
        {"player_y", [] { player_y = 143; }},
        {"level", [] { level = 501; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        machine::testing::reset_machine();
        std::memset(mushroom_grid, 0, sizeof mushroom_grid);
        std::memset(segment_grid, 0, sizeof segment_grid);
        redraw_count = 0;
        level = 1;
        men_left = 3;
        segment_count = spider_count = bee_count = mosquito_count = dragonfly_count = earwig_count =
            beetle_count = worm_count = segments_left = 0;
        field_up_requests = field_down_requests = 0;
        player_x = 158;
        player_y = 192;
        shot_x = no_shot;
        watch = Watch{};
        check_state();
        EXPECT_EQ(watch.faults_seen, 0) << "the sound state";
        c.spoil();
        check_state();
        ASSERT_EQ(watch.faults_seen, 1);
        EXPECT_NE(watch.faults[0].find(c.what), std::string::npos) << watch.faults[0];
    }
}

} // namespace
