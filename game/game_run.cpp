// A game: its set-up, the lives until the men run out or Esc, and inside a life the frame
// loop that steps the player and every creature in a fixed order, keeps the status line,
// gives extra men and completes levels.
#include "game/game_run.h"

#include <cstdio>

#include "game/creatures/bee.h"
#include "game/creatures/beetle.h"
#include "game/creatures/dragonfly.h"
#include "game/creatures/earwig.h"
#include "game/creatures/mosquito.h"
#include "game/creatures/segment.h"
#include "game/creatures/spider.h"
#include "game/creatures/worm.h"
#include "game/digit_font.h"
#include "game/game_state.h"
#include "game/insect_wave.h"
#include "game/player.h"
#include "game/player_art.h"
#include "game/playfield.h"
#include "machine/console.h"
#include "machine/keyboard.h"
#include "machine/video.h"
#include "machine/waiting.h"
#include "platform/console_text.h"
#include "platform/mouse.h"
#include "platform/sound.h"
#include "platform/timer.h"
#include "platform/video.h"

char score_text[11];

namespace {

constexpr uint16_t extra_man_at = 50000;
constexpr int16_t most_men = 99;
constexpr int men_slots = 8;
constexpr int16_t men_slot_x = 88;
constexpr uint8_t centred_dot = 0xF9; // code page 437
constexpr unsigned pause_resume_ms = 300;
constexpr int right_button = 1;

// Entry 31 ends the red-to-white ramp of the game palette, and every rotation by 32
// brings the end of another ramp to white there (the grey ramp's too), so the status
// texts stay white on black at every level.
constexpr uint8_t status_text_colour = 31;

void print_best_score(uint32_t best_score) {
    machine::console_goto(20, 1);
    console_printf("HI:%lu", static_cast<unsigned long>(best_score));
}

void print_level() {
    machine::console_goto(34, 1);
    console_printf("Lvl:%i", level);
}

void play_life(uint32_t best_score) {
    wave_running = 1;
    seed_random();
    show_background();
    reset_creatures();
    setup_chain();
    show_men();
    print_best_score(best_score);
    print_level();
    mouse_for_play();
    tune_march();
    run_frames();
    stop_loop();
}

// Frame step 7: the player between the groups of creatures, six steps a frame. Each
// loop reads its count at every turn, since an update may change it.
void move_and_draw() {
    player_step();
    for (int i = 0; i < mosquito_count; ++i)
        mosquitos[i].update();
    player_step();
    for (int i = 0; i < segment_count; ++i)
        segments[i].update();
    player_step();
    for (int i = 0; i < bee_count; ++i)
        bees[i].update();
    player_step();
    for (int i = 0; i < spider_count; ++i)
        spiders[i].update();
    player_step();
    for (int i = 0; i < dragonfly_count; ++i)
        dragonflies[i].update();
    for (int i = 0; i < earwig_count; ++i)
        earwigs[i].update();
    for (int i = 0; i < beetle_count; ++i)
        beetles[i].update();
    for (int i = 0; i < worm_count; ++i)
        worms[i].update();
    player_step();
}

void complete_level() {
    next_level();
    setup_chain();
    Palette::rotate_level();
    if (level % 5 == 0 && insect_wave_done == 0) insect_wave();
}

} // namespace

void run_frame() {
    pause_if_right_button();
    if (field_up_requests != 0) {
        wait_retrace();
        scroll_field_up();
    }
    if (field_down_requests != 0) {
        wait_retrace();
        scroll_field_down();
    }
    if (redraw_count != 0) Playfield::draw_redraw_list();
    int zone_clear = player_zone_has_mushrooms() ? 0 : 1;
    bee_release = int16_t(zone_clear);
    dragonfly_release = int16_t(zone_clear);
    mosquito_release = int16_t(!zone_clear);
    wait_retrace();
    move_and_draw();
    std::snprintf(score_text, sizeof score_text, "%lu", static_cast<unsigned long>(score));
    show_score(score_text);
    if (extra_man_points >= extra_man_at) award_extra_man();
    if (segments_left == 0) complete_level();
    handle_frame_key();
}

void play_game(uint32_t best_score) {
    set_video_mode(machine::mode_vga_256);
    Palette::clear();
    Palette::build_game();
    Palette::load();
    screen_off();
    new_field();
    screen_on();
    machine::console_text_colour(status_text_colour);
    men_left = men_option;
    level = start_level;
    set_level_counts();
    score = 0;
    extra_man_points = 0;
    machine::keyboard_discard();
    while (men_left > 0)
        play_life(best_score);
    machine::WaitingFor wait(machine::Waiting::key);
    machine::keyboard_read();
}

void run_frames() {
    while (wave_running != 0)
        run_frame();
}

void reset_creatures() {
    for (int i = 0; i < spider_count; ++i)
        spiders[i].reset();
    for (int i = 0; i < bee_count; ++i)
        bees[i].reset();
    for (int i = 0; i < mosquito_count; ++i)
        mosquitos[i].reset();
    for (int i = 0; i < dragonfly_count; ++i)
        dragonflies[i].reset();
    for (int i = 0; i < beetle_count; ++i)
        beetles[i].reset();
    for (int i = 0; i < earwig_count; ++i)
        earwigs[i].reset();
    for (int i = 0; i < worm_count; ++i)
        worms[i].reset();
}

void mouse_for_play() {
    player_x = 158;
    player_y = 192;
    namespace fn = machine::mouse_function;
    mouse_call(fn::reset);
    mouse_call(fn::hide);
    mouse_call(fn::enable);
    mouse_call(fn::double_speed_limit, 0, 0, 10000);
    mouse_call(fn::horizontal_range, 0, 0, 624);
    mouse_call(fn::vertical_range, 0, 144, 192);
    // The player's start place; the player step halves the driver's column.
    mouse_call(fn::set_position, 0, 316, 192);
    mouse_call(fn::mickey_ratio, 0, 4, 8);
    player_hit = 0;
}

void show_men() {
    if (men_left > most_men) men_left = most_men;
    int reserve = men_left - 1; // the man in play is not shown
    int figures = reserve < 9 ? reserve : 1;
    for (int k = 0; k < men_slots; ++k) {
        int16_t x = int16_t(men_slot_x + 8 * k);
        if (figures > 0) {
            draw_sprite(x, 0, player_loaded_image);
            --figures;
        } else {
            restore_background(x, 0, 8, 8);
        }
    }
    if (reserve >= 9) {
        machine::console_goto(13, 1);
        console_printf("%c%-2i", centred_dot, reserve);
    }
}

void show_score(const char* text) {
    for (int i = 0; text[i] != 0; ++i) {
        const uint8_t* glyph = digit_font[text[i] - '0'];
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c)
                screen[r * screen_width + 8 * i + c] = glyph[r * 8 + c];
    }
}

void award_extra_man() {
    // Whatever was gathered beyond the mark is not carried over.
    extra_man_points = 0;
    tune_extra_man();
    ++men_left;
    show_men();
}

void pause_if_right_button() {
    int16_t x, y;
    if (!mouse_button_down(right_button, &x, &y)) return;
    machine::WaitingFor wait(machine::Waiting::pause);
    while (mouse_button_down(right_button, &x, &y)) {
    }
    while (mouse_button_up(right_button, &x, &y)) {
    }
    machine::delay_ms(pause_resume_ms);
}

void handle_frame_key() {
    if (!machine::keyboard_key_waiting()) return;
    uint8_t key = machine::keyboard_read();
    if (key == machine::key_esc) {
        wave_running = 0;
        men_left = 0;
        mouse_reset();
    } else if (key == 's') {
        if (sound_enabled != 0) {
            stop_loop();
            sound_enabled = 0;
            speaker_off();
        } else {
            sound_enabled = 1;
            tune_march();
        }
        machine::sound_switched(sound_enabled != 0);
    }
}
