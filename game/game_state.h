// The game's shared state: the options, the progress of a game, the creature counts,
// the player and the shot, and the frame loop's controls; the level table.
#pragma once
#include <cstdint>

// Options (the options screen changes them; sound_enabled lives with the sound queues).
extern int16_t start_level;    // 1..500
extern int16_t men_option;     // 1..99
extern int16_t player_can_die; // 0 when invincible

// Progress.
extern int16_t level; // 1..500
extern int16_t men_left;
extern uint32_t score;
extern uint16_t extra_man_points;
extern int16_t insect_wave_done;

// Creature counts: records 0 .. count - 1 of each array are in use.
extern int16_t segment_count, spider_count, bee_count, mosquito_count, dragonfly_count,
    earwig_count, beetle_count, worm_count;
extern int16_t segments_left;

// The player and the shot.
extern int16_t player_x, player_y, player_hit;
extern int16_t shot_x, shot_y; // shot_x 500: no shot on the screen
extern uint8_t shot_active;
constexpr int16_t no_shot = 500;

// Frame-loop control.
extern int16_t wave_running;
extern int16_t bee_release, mosquito_release, dragonfly_release;
extern int16_t field_up_requests, field_down_requests;

constexpr int16_t last_level = 500;

void set_level_counts();
void next_level();
// Adds points to score and extra_man_points together, as every award does.
void award_points(uint16_t points);

// False when the frame buffers could not be allocated at start-up.
bool frame_buffers_ready();
