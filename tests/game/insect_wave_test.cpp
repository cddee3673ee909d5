// The insect wave: 22500 ticks of the creatures without the chain, four ticks a frame.
#include "game/insect_wave.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "game/creatures/beetle.h"
#include "game/creatures/beetle_art.h"
#include "game/creatures/earwig.h"
#include "game/creatures/earwig_art.h"
#include "game/digit_font.h"
#include "game/game_run.h"
#include "game/game_state.h"
#include "game/player_art.h"
#include "game/playfield.h"
#include "machine/dos.h"
#include "machine/headless/headless.h"
#include "machine/testing.h"
#include "machine/timer.h"
#include "platform/sound.h"
#include "platform/timer.h"
#include "platform/video.h"

namespace {

constexpr uint64_t cycles_per_second = machine::pit_input_hz;

class InsectWaveTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // The wave sets the release flags for the whole run; put back what was there, so
        // that no test after these sees a value they left.
        saved_releases_[0] = bee_release;
        saved_releases_[1] = mosquito_release;
        saved_releases_[2] = dragonfly_release;
        machine::testing::reset_machine();
        set_video_mode(0x13);
        if (effect_queue == nullptr) alloc_sound_queues();
        new_field();
        level = 5;
        set_level_counts();
        men_left = 3;
        player_can_die = 0;
        wave_running = 1;
        insect_wave_done = 0;
        field_up_requests = 0;
        field_down_requests = 0;
        score = 0;
        extra_man_points = 0;
        reset_creatures();
        mouse_for_play();
        // A frame counter: an earwig far beyond the left edge moves one pixel a frame
        // and stays out of sight for the whole wave.
        frame_counter.active = 1;
        frame_counter.from_left = 1;
        frame_counter.x = start_x;
        frame_counter.y = 16;
        frame_counter.frame_timer = 0;
        frame_counter.image = earwig_images[0];
        install_timer();
    }
    void TearDown() override {
        if (timer_installed()) restore_timer();
        bee_release = saved_releases_[0];
        mosquito_release = saved_releases_[1];
        dragonfly_release = saved_releases_[2];
    }

    int frames_run() const { return frame_counter.x - start_x; }
    static uint64_t ticks() { return machine::timer_ticks_delivered(); }

    // Input that arrives while the wave runs, seconds from now.
    static void at(double seconds, machine::headless::Command command, int button) {
        machine::headless::Event e;
        e.cycles = machine::testing::now_cycles() + uint64_t(seconds * cycles_per_second);
        e.command = command;
        e.a = button;
        machine::headless::state().events.push_back(e);
    }

    static constexpr int16_t start_x = -7000;
    Earwig& frame_counter = earwigs[0];
    int16_t saved_releases_[3] = {};
};

TEST(InsectWaveFixture, LeavesTheReleaseFlagsAsItFoundThem) {
    struct OneWave : InsectWaveTest {
        void TestBody() override {
            machine::testing::type_key(27);
            insect_wave();
        }
        void run() {
            SetUp();
            TestBody();
            TearDown();
        }
    };
    bee_release = 0;
    mosquito_release = 0;
    dragonfly_release = 1;
    OneWave().run();
    EXPECT_EQ(bee_release, 0);
    EXPECT_EQ(mosquito_release, 0);
    EXPECT_EQ(dragonfly_release, 1);
    dragonfly_release = 0;
}

TEST_F(InsectWaveTest, Lasts22500TicksAtFourTicksAFrame) {
    uint64_t before = ticks();
    insect_wave();
    uint64_t elapsed = ticks() - before;
    EXPECT_GE(elapsed, insect_wave_ticks);
    EXPECT_LT(elapsed, insect_wave_ticks + insect_frame_ticks);
    EXPECT_EQ(frames_run(), insect_wave_ticks / insect_frame_ticks);
    EXPECT_EQ(wave_running, 1);
    EXPECT_EQ(insect_wave_done, 1);
    EXPECT_EQ(bee_release, 1);
    EXPECT_EQ(mosquito_release, 1);
    EXPECT_EQ(dragonfly_release, 0);
}

// The pause does not stop the wave's clock: 20 seconds paused are 20 seconds less play.
TEST_F(InsectWaveTest, PausedTimeCountsTowardTheWave) {
    using machine::headless::Command;
    machine::testing::press_button(1, true);
    at(1.0, Command::release, 1);
    at(20.0, Command::press, 1);
    at(20.1, Command::release, 1); // before the 300 ms after the press are over
    uint64_t before = ticks();
    insect_wave();
    uint64_t elapsed = ticks() - before;
    EXPECT_GE(elapsed, insect_wave_ticks);
    EXPECT_LT(elapsed, insect_wave_ticks + insect_frame_ticks);
    const double paused_ticks = 20.3 * 500.08;
    EXPECT_NEAR(frames_run(), (insect_wave_ticks - paused_ticks) / insect_frame_ticks, 3);
}

TEST_F(InsectWaveTest, EndsAtOnceWhenThePlayerIsAlreadyDead) {
    wave_running = 0;
    uint64_t before = ticks();
    insect_wave();
    EXPECT_EQ(ticks() - before, 0u);
    EXPECT_EQ(frames_run(), 0);
    EXPECT_EQ(insect_wave_done, 1);
    EXPECT_EQ(insect_timer->value, 0);
}

// A beetle crawling into the shooter kills it in the first frame: the wave ends after
// that frame and insect_wave_done stays set, so the next life has no second wave.
TEST_F(InsectWaveTest, EndsAfterTheFrameInWhichThePlayerIsKilled) {
    player_can_die = 1;
    Beetle& b = beetles[0];
    b.active = 1;
    b.from_left = 1;
    b.leg = 2;
    b.x = int16_t(player_x - 2);
    b.y = player_y;
    b.frame_timer = 0;
    b.image = beetle_images[0];
    uint64_t before = ticks();
    insect_wave();
    EXPECT_EQ(wave_running, 0);
    EXPECT_EQ(men_left, 2);
    EXPECT_EQ(insect_wave_done, 1);
    EXPECT_EQ(frames_run(), 1);
    EXPECT_LE(ticks() - before, uint64_t(insect_frame_ticks));
}

TEST_F(InsectWaveTest, EscEndsTheGameAfterThatFrame) {
    machine::testing::type_key(27);
    insect_wave();
    EXPECT_EQ(frames_run(), 1);
    EXPECT_EQ(wave_running, 0);
    EXPECT_EQ(men_left, 0);
}

// Like the frame loop's, each frame of the wave shows the score and gives the extra man
// at 50000 points (before its key: here the Esc that ends the wave after one frame).
TEST_F(InsectWaveTest, EachFrameShowsTheScoreAndGivesTheExtraMan) {
    score = 90817;
    extra_man_points = 50000;
    men_left = 3;
    machine::testing::type_key(27);
    insect_wave();
    ASSERT_EQ(frames_run(), 1);
    EXPECT_STREQ(score_text, "90817");
    for (int i = 0; i < 5; ++i)
        for (int r = 0; r < 8; ++r)
            for (int x = 0; x < 8; ++x)
                ASSERT_EQ(screen[r * 320 + 8 * i + x], digit_font[score_text[i] - '0'][r * 8 + x])
                    << "digit " << i;
    EXPECT_EQ(extra_man_points, 0);
    // Four men: three figures in reserve, the fourth slot empty.
    for (int slot = 0; slot < 4; ++slot) {
        bool figure = false;
        for (int r = 0; r < 8; ++r)
            for (int x = 0; x < 8; ++x)
                if (player_loaded_image[r * 8 + x] != 0)
                    figure |= screen[r * 320 + 88 + 8 * slot + x] == player_loaded_image[r * 8 + x];
        EXPECT_EQ(figure, slot < 3) << "slot " << slot;
    }
}

// Upward scrolls are answered one a frame; downward ones wait for the frame loop.
TEST_F(InsectWaveTest, ScrollsUpButLeavesDownwardScrollsPending) {
    uint8_t old_row_2[grid_columns];
    for (int c = 0; c < grid_columns; ++c)
        old_row_2[c] = grid_cell(c, 2);
    field_up_requests = 1;
    field_down_requests = 2;
    machine::testing::type_key(27); // one frame only
    insect_wave();
    EXPECT_EQ(field_up_requests, 0);
    EXPECT_EQ(field_down_requests, 2);
    for (int c = 0; c < grid_columns; ++c)
        EXPECT_EQ(grid_cell(c, 1), old_row_2[c]) << c;
}

int counters_on_list() {
    int n = 0;
    for (UserCounter* c = counter_list.next; c != nullptr; c = c->next)
        ++n;
    return n;
}

TEST_F(InsectWaveTest, LaterWavesReuseTheirTwoCounters) {
    wave_running = 0;
    insect_wave();
    ASSERT_NE(insect_timer, nullptr);
    ASSERT_NE(insect_frame_timer, nullptr);
    EXPECT_NE(insect_timer, insect_frame_timer);
    UserCounter* const wave_timer = insect_timer;
    UserCounter* const frame_timer = insect_frame_timer;
    const int listed = counters_on_list();

    wave_running = 1;
    machine::testing::type_key(27);
    insect_wave();
    EXPECT_EQ(counters_on_list(), listed);
    EXPECT_EQ(insect_timer, wave_timer);
    EXPECT_EQ(insect_frame_timer, frame_timer);
}

// The first wave of a run takes its counters while the timer is hooked: when one cannot
// be had the program ends with status 209, and with the timer given back first. Each
// case runs in a fresh process, where no wave has run yet.
class InsectWaveCounterFailure : public InsectWaveTest,
                                 public ::testing::WithParamInterface<int> {};

TEST_P(InsectWaveCounterFailure, EndsTheProgramWithTheTimerUnhooked) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ASSERT_EQ(insect_timer, nullptr);
            machine::testing::fail_allocation(GetParam());
            try {
                insect_wave();
            } catch (const machine::ProgramExit& e) {
                bool unhooked =
                    !timer_installed() && machine::timer_divisor() == 65536 &&
                    machine::dos_get_vector(machine::timer_vector) == previous_timer_handler;
                std::exit(unhooked ? e.status : 3);
            }
            std::exit(4);
        },
        ::testing::ExitedWithCode(209), "Error allocating a user counter in new_counter\\(\\)");
}

INSTANTIATE_TEST_SUITE_P(FirstOrSecondCounter, InsectWaveCounterFailure, ::testing::Values(1, 2));

} // namespace
