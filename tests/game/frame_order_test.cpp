// The order of a frame's moves, in the frame loop and in the insect wave: how many of the
// player's six steps come before each kind of creature, and the order of the kinds.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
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
#include "game/insect_wave.h"
#include "game/playfield.h"
#include "machine/keyboard.h"
#include "machine/testing.h"
#include "platform/sound.h"
#include "platform/timer.h"
#include "platform/video.h"

namespace {

enum class Loop { frames, wave };

class FrameOrder : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_releases_[0] = bee_release;
        saved_releases_[1] = mosquito_release;
        saved_releases_[2] = dragonfly_release;
        machine::testing::reset_machine();
        set_video_mode(0x13);
        if (effect_queue == nullptr) alloc_sound_queues();
        effect_count = effect_pos = effect_active = 0;
        loop_count = loop_pos = loop_active = 0;
        std::memset(background_buffer, 0, frame_bytes);
        std::memset(mushroom_grid, 0, sizeof mushroom_grid);
        std::memset(segment_grid, 0, sizeof segment_grid);
        redraw_count = 0;
        field_up_requests = field_down_requests = 0;
        segment_count = spider_count = bee_count = mosquito_count = dragonfly_count = earwig_count =
            beetle_count = worm_count = 0;
        segments_left = 5; // no level is completed
        level = 1;
        insect_wave_done = 0;
        men_left = 3;
        player_can_die = 0; // touches take no man
        wave_running = 1;
        score = 0;
        extra_man_points = 0;
        shot_active = 0;
        shot_x = no_shot;
        shot_y = 1;
        player_hit = 0;
        mouse_for_play(); // the shooter stands still at (158, 192): the pointer is on it
    }
    void TearDown() override {
        if (timer_installed()) restore_timer();
        bee_release = saved_releases_[0];
        mosquito_release = saved_releases_[1];
        dragonfly_release = saved_releases_[2];
        segment_count = spider_count = bee_count = mosquito_count = dragonfly_count = earwig_count =
            beetle_count = worm_count = 0;
    }

    // One frame of the frame loop, or the insect wave ended by Esc after its first frame.
    static void one_frame(Loop loop) {
        if (loop == Loop::frames) {
            run_frame();
            return;
        }
        install_timer();
        machine::testing::type_key(machine::key_esc);
        insect_wave();
        restore_timer();
    }

    int16_t saved_releases_[3] = {};
};

// A creature of one kind placed where the flying shot is inside its hit box at its update,
// whichever of the steps 1 to 5 it comes after; the shot's column and starting row.
struct Target {
    const char* kind;
    std::function<void()> place;
    int16_t shot_x, shot_y;
    int steps_before_in_frames, steps_before_in_wave; // -1: not moved at all
};

std::vector<Target> targets() {
    return {
        {"mosquito",
         [] {
             mosquito_count = 1;
             Mosquito& m = mosquitos[0];
             m.active = 1;
             m.heading_right = 1;
             m.x = 99; // steps to (100, 100)
             m.y = 99;
         },
         103, 106, 1, 1},
        {"segment",
         [] {
             segment_count = 2;
             segments[0].alive = 0; // the chain's anchor
             segments[0].x = 0;
             segments[0].y = 0;
             Segment& s = segments[1];
             s.alive = 1;
             s.leader = &segments[0];
             s.direction = RIGHT;
             s.steps_left = 8;
             s.x = 100; // steps to (101, 100)
             s.y = 100;
         },
         104, 106, 2, -1},
        {"bee",
         [] {
             bee_count = 1;
             Bee& b = bees[0];
             b.active = 1;
             b.hits_left = 1; // the shot brings it down
             b.frame_timer = 8;
             b.image = bee_images[0];
             b.x = 100; // tested before it falls a row
             b.y = 100;
         },
         103, 106, 3, 3},
        {"spider",
         [] {
             spider_count = 1;
             Spider& s = spiders[0];
             s.active = 1;
             s.side = 0;
             s.move_code = MOVE_UP;
             s.moving = 1;
             s.vertical_steps = 16; // its move ends: it stands still this frame
             s.diagonal_steps = 0;
             s.frame_index = 0;
             s.frame_timer = 1;
             s.frame = spider_images[0];
             s.x = 100;
             s.y = 120;
         },
         107, 127, 4, 4},
        {"dragonfly",
         [] {
             dragonfly_count = 1;
             Dragonfly& d = dragonflies[0];
             d.active = 1;
             d.step = 0;
             d.step_length = 10;
             d.step_timer = 10;
             d.frame_timer = 0;
             d.image = dragonfly_images[0];
             d.x = 98; // steps to (100, 100)
             d.y = 99;
         },
         108, 109, 5, 5},
        {"earwig",
         [] {
             earwig_count = 1;
             Earwig& e = earwigs[0];
             e.active = 1;
             e.from_left = 1;
             e.frame_timer = 0;
             e.image = earwig_images[0];
             e.x = 100; // steps to (101, 100)
             e.y = 100;
         },
         108, 106, 5, 5},
        {"beetle",
         [] {
             beetle_count = 1;
             Beetle& b = beetles[0];
             b.active = 1;
             b.from_left = 1;
             b.leg = 4; // walking out
             b.frame_timer = 0;
             b.image = beetle_images[0];
             b.x = 100; // steps to (101, 100)
             b.y = 100;
         },
         104, 106, 5, 5},
        {"worm",
         [] {
             worm_count = 1;
             Worm& w = worms[0];
             w.active = 1;
             w.from_left = 1;
             w.frame_timer = 0;
             w.image = worm_images[0];
             w.x = 100; // steps to (101, 100)
             w.y = 100;
         },
         108, 106, 5, 5},
    };
}

// The shot climbs a row each step. The creature takes it after k steps; with the button
// held the next step fires anew from row 191, so the frame ends with the shot at 186 + k.
// A kind that is not moved leaves the shot to climb all six steps.
TEST_F(FrameOrder, EachKindMovesAfterItsShareOfThePlayersSixSteps) {
    for (Loop loop : {Loop::frames, Loop::wave}) {
        for (const Target& t : targets()) {
            SCOPED_TRACE(std::string(loop == Loop::frames ? "frame loop, " : "insect wave, ") +
                         t.kind);
            SetUp();
            t.place();
            machine::testing::press_button(0, true);
            shot_active = 1;
            shot_x = t.shot_x;
            shot_y = t.shot_y;
            one_frame(loop);
            int steps = loop == Loop::frames ? t.steps_before_in_frames : t.steps_before_in_wave;
            if (steps < 0) {
                EXPECT_EQ(shot_y, t.shot_y - 6) << "the shot was never taken";
                EXPECT_EQ(score, 0u);
            } else {
                EXPECT_EQ(shot_y, 186 + steps) << "player steps before its update";
                EXPECT_GT(score, 0u) << "it took the shot";
            }
            TearDown();
        }
    }
}

// What a creature drew when it set out, and where it went in that frame.
struct SetOut {
    int16_t x, y, side;
    bool operator==(const SetOut&) const = default;
};

void PrintTo(const SetOut& s, std::ostream* os) {
    *os << "(" << s.x << ", " << s.y << ") side " << s.side;
}

struct Kind {
    const char* name;
    std::function<void()> make_ready; // idle, and free to set out at its next update
    std::function<void()> update;
    std::function<SetOut()> seen;
};

std::vector<Kind> kinds() {
    return {
        {"mosquito",
         [] {
             mosquito_count = 1;
             mosquitos[0].active = 0;
         },
         [] { mosquitos[0].update(); },
         [] {
             return SetOut{mosquitos[0].x, mosquitos[0].y, mosquitos[0].heading_right};
         }},
        {"bee",
         [] {
             bee_count = 1;
             bees[0].active = 0;
         },
         [] { bees[0].update(); },
         [] {
             return SetOut{bees[0].x, bees[0].y, 0};
         }},
        {"spider",
         [] {
             spider_count = 1;
             spiders[0].active = 0;
             spiders[0].counter->value = spider_wait_ticks;
         },
         [] { spiders[0].update(); },
         [] {
             return SetOut{spiders[0].x, spiders[0].y, spiders[0].side};
         }},
        {"dragonfly",
         [] {
             dragonfly_count = 1;
             dragonflies[0].active = 0;
         },
         [] { dragonflies[0].update(); },
         [] {
             return SetOut{dragonflies[0].x, dragonflies[0].y, dragonflies[0].step};
         }},
        {"earwig",
         [] {
             earwig_count = 1;
             earwigs[0].active = 0;
             earwigs[0].timer->value = crossing_wait_ticks;
         },
         [] { earwigs[0].update(); },
         [] {
             return SetOut{earwigs[0].x, earwigs[0].y, earwigs[0].from_left};
         }},
        {"beetle",
         [] {
             beetle_count = 1;
             beetles[0].active = 0;
             beetles[0].timer->value = beetle_wait_ticks;
         },
         [] { beetles[0].update(); },
         [] {
             return SetOut{beetles[0].x, beetles[0].y, beetles[0].from_left};
         }},
        {"worm",
         [] {
             worm_count = 1;
             worms[0].active = 0;
             worms[0].timer->value = crossing_wait_ticks;
         },
         [] { worms[0].update(); },
         [] {
             return SetOut{worms[0].x, worms[0].y, worms[0].from_left};
         }},
    };
}

// Every kind that sets out draws its place from the one random generator, so the kinds
// that set out in one frame show the order they ran in: each is compared with its own
// update run alone, in the expected order, from the same seed.
TEST_F(FrameOrder, TheKindsMoveInTheirOrder) {
    struct Case {
        const char* what;
        Loop loop;
        bool mushroom_in_zone; // the frame loop lets mosquitos out, or bees and dragonflies
        std::vector<std::string> order;
    };
    const Case cases[] = {
        {"frame loop, clear zone",
         Loop::frames,
         false,
         {"bee", "spider", "dragonfly", "earwig", "beetle", "worm"}},
        {"frame loop, mushroom in the zone",
         Loop::frames,
         true,
         {"mosquito", "spider", "earwig", "beetle", "worm"}},
        {"insect wave",
         Loop::wave,
         false,
         {"mosquito", "bee", "spider", "earwig", "beetle", "worm"}},
    };
    const uint16_t seed = 4321;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Kind> in_order;
        for (const std::string& name : c.order)
            for (const Kind& k : kinds())
                if (name == k.name) in_order.push_back(k);

        // Each kind's own update, one after the other.
        SetUp();
        bee_release = mosquito_release = dragonfly_release = 1;
        for (const Kind& k : in_order)
            k.make_ready();
        random_seed(seed);
        std::vector<SetOut> expected;
        for (const Kind& k : in_order) {
            k.update();
            expected.push_back(k.seen());
        }
        TearDown();

        // The same kinds set out by one frame.
        SetUp();
        if (c.mushroom_in_zone) {
            append_redraw(39, 24, 4);
            Playfield::draw_redraw_list();
        }
        for (const Kind& k : in_order)
            k.make_ready();
        random_seed(seed);
        one_frame(c.loop);
        for (size_t i = 0; i < in_order.size(); ++i)
            EXPECT_EQ(in_order[i].seen(), expected[i]) << in_order[i].name;
        TearDown();
    }
}

} // namespace
