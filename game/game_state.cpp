// The register of the game's shared state, and the level table.
#include "game/game_state.h"

#include "machine/console.h"
#include "platform/console_text.h"

// play_game copies start_level and men_option into level and men_left, so losing men or advancing
// levels leaves the options as they were.
int16_t start_level = 1;
int16_t men_option = 8;
int16_t player_can_die = 1;

int16_t level = 1;
int16_t men_left = 8;
uint32_t score = 0;
uint16_t extra_man_points = 0;
int16_t insect_wave_done = 0;

int16_t segment_count, spider_count, bee_count, mosquito_count, dragonfly_count, earwig_count,
    beetle_count, worm_count;
int16_t segments_left;

int16_t player_x = 158, player_y = 192, player_hit = 0;
int16_t shot_x = no_shot, shot_y = 0;
uint8_t shot_active = 0;

int16_t wave_running = 1;
int16_t bee_release = 0, mosquito_release = 0, dragonfly_release = 0;
int16_t field_up_requests = 0, field_down_requests = 0;

// Divisions drop the remainder: level 50 still has 10 segments and 2 bees, while level 51 gets 51
// / 5 + 1 = 11 and 51 / 25 + 1 = 3.
void set_level_counts() {
    bool early = level <= 50;
    segment_count = early ? 10 : int16_t(level / 5 + 1);
    bee_count = early ? 2 : int16_t(level / 25 + 1);
    spider_count = int16_t(level / 50 + 1);
    dragonfly_count = int16_t(level / 25 + 1);
    mosquito_count = int16_t(level / 25 + 1);
    beetle_count = int16_t(level / 100 + 1);
    earwig_count = 2;
    worm_count = 3;
}

// Clearing insect_wave_done lets complete_level start a wave on the level just reached.
void next_level() {
    if (++level > last_level) level = 1;
    set_level_counts();
    machine::console_goto(34, 1);
    console_printf("Lvl:%i", level);
    insect_wave_done = 0;
}

// extra_man_points wraps at 65536, so the frame loops' check at 50000 has to come before that.
void award_points(uint16_t points) {
    score += points;
    extra_man_points = uint16_t(extra_man_points + points);
}
