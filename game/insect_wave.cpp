// The insect wave: the frame loop without the chain, timed by its own counter and paced
// at four ticks a frame instead of by the display, with bees and mosquitos always free
// to start and dragonflies held back.
#include "game/insect_wave.h"

#include <cstdio>

#include "game/creatures/bee.h"
#include "game/creatures/beetle.h"
#include "game/creatures/dragonfly.h"
#include "game/creatures/earwig.h"
#include "game/creatures/mosquito.h"
#include "game/creatures/spider.h"
#include "game/creatures/worm.h"
#include "game/game_run.h"
#include "game/game_state.h"
#include "game/player.h"
#include "game/playfield.h"
#include "machine/timer.h"
#include "platform/video.h"

// Obtained by the first wave of the run and kept: later waves reuse them.
UserCounter* insect_timer = nullptr;
UserCounter* insect_frame_timer = nullptr;

namespace {

template <class Creature> void update_all(Creature* records, const int16_t& count) {
    for (int16_t i = 0; i < count; ++i)
        records[i].update();
}

void move_and_draw() {
    player_step();
    update_all(mosquitos, mosquito_count);
    player_step();
    player_step(); // the chain's turn: it stays off during the wave
    update_all(bees, bee_count);
    player_step();
    update_all(spiders, spider_count);
    player_step();
    update_all(dragonflies, dragonfly_count);
    update_all(earwigs, earwig_count);
    update_all(beetles, beetle_count);
    update_all(worms, worm_count);
    player_step();
}

} // namespace

void insect_wave() {
    // A failure here ends the program through new_counter, which unhooks the timer first.
    if (insect_timer == nullptr) insect_timer = new_counter();
    if (insect_frame_timer == nullptr) insect_frame_timer = new_counter();
    insect_timer->value = 0;

    bee_release = 1;
    mosquito_release = 1;
    dragonfly_release = 0;
    insect_wave_done = 1;

    // A pause does not stop insect_timer: paused time is taken from the wave.
    while (wave_running != 0 && insect_timer->value < insect_wave_ticks) {
        insect_frame_timer->value = 0;
        pause_if_right_button();
        if (field_up_requests != 0) {
            wait_retrace();
            scroll_field_up();
        }
        // Downward scrolls wait for the ordinary frame loop.
        if (redraw_count != 0) Playfield::draw_redraw_list();

        move_and_draw();

        std::snprintf(score_text, sizeof score_text, "%lu", static_cast<unsigned long>(score));
        show_score(score_text);
        if (extra_man_points >= 50000) award_extra_man();
        handle_frame_key();

        while (insect_frame_timer->value < insect_frame_ticks)
            machine::cpu_halt_until_tick();
    }
}
