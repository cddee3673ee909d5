// The speaker's two note queues, played one step per timer tick, and the game's tunes.
#pragma once
#include <cstdint>

struct Note {
    int16_t duration;   // ticks: the note sounds for duration + 1 ticks
    uint16_t frequency; // Hz; below 19 the speaker is silent
};

constexpr int16_t queue_notes = 4096;

extern Note* effect_queue;
extern Note* loop_queue;
extern int16_t effect_count, effect_pos, effect_wait, effect_active;
extern int16_t loop_count, loop_pos, loop_wait, loop_active;
extern int16_t sound_busy;
extern int16_t sound_enabled;

// Ends the program with a message and status 1 when the memory cannot be had.
void alloc_sound_queues();
void free_sound_queues();
// The step the timer tick runs while sound is enabled and no step is running.
void sound_step();

int play_note(uint16_t frequency, int16_t duration);
int loop_note(uint16_t frequency, int16_t duration);
void stop_loop();
void speaker_tone(uint16_t frequency);
void speaker_off();

void tune_shot();
void tune_mushroom_hit();
void tune_player_death();
void tune_segment_hit();
void tune_spider_hit();
void tune_mosquito_hit();
void tune_mosquito_drop();
void tune_beetle_hit();
void tune_earwig();
void tune_worm();
void tune_extra_man();
void tune_march();
void tune_spider_loop();
void tune_beetle_loop();
