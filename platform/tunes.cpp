// Every sound of the game. Effects go on the effect queue behind whatever plays; a
// looping tune replaces the one that loops and starts when its current note runs out.
// Random notes are drawn here, when the tune is queued.
#include "platform/sound.h"
#include "platform/timer.h"

namespace {

// The loop position is rewound before the notes go in; loop_wait is left alone.
void begin_loop() {
    loop_pos = 0;
    loop_count = 0;
}

void start_loop() {
    loop_active = 1;
}

} // namespace

void tune_shot() {
    for (int f = 1000; f >= 825; f -= 25)
        play_note(uint16_t(f), 0);
}

void tune_mushroom_hit() {
    for (int f = 400; f <= 680; f += 40)
        play_note(uint16_t(f), 0);
}

void tune_player_death() {
    for (int i = 0; i < 50; ++i) {
        play_note(1000, 5);
        play_note(1500, 5);
    }
}

void tune_segment_hit() {
    for (int i = 0; i < 100; ++i)
        play_note(uint16_t(random_below(500)), 0);
}

void tune_spider_hit() {
    for (int n = 2000; n >= 40; n -= 20)
        play_note(uint16_t(random_between(20, int16_t(n))), 2);
}

void tune_mosquito_hit() {
    for (int i = 0; i < 50; ++i)
        play_note(uint16_t(random_below(800)), 1);
}

void tune_mosquito_drop() {
    for (int k = 20; k <= 295; k += 5) {
        play_note(uint16_t(k), 0);
        play_note(uint16_t(k + 100), 0);
    }
}

void tune_beetle_hit() {
    for (int i = 0; i < 150; ++i)
        play_note(uint16_t(random_between(500, 2000)), 0);
}

void tune_earwig() {
    for (int n = 1000; n >= 504; n -= 4) {
        play_note(uint16_t(n), 0);
        play_note(uint16_t(1500 - n), 0);
    }
}

void tune_worm() {
    for (int k = 500; k <= 895; k += 5) {
        play_note(uint16_t(k + 100), 1);
        play_note(uint16_t(900 - k), 1); // the last three fall below 19 Hz: short rests
    }
}

void tune_extra_man() {
    // {duration, frequency}
    static constexpr Note notes[] = {{150, 100}, {100, 200}, {50, 300},  {150, 400}, {100, 300},
                                     {200, 400}, {150, 500}, {100, 400}, {200, 500}};
    for (const Note& note : notes)
        play_note(note.frequency, note.duration);
}

void tune_march() {
    begin_loop();
    for (int f = 30; f <= 88; f += 2)
        loop_note(uint16_t(f), 0);
    for (int f = 90; f >= 32; f -= 2)
        loop_note(uint16_t(f), 0);
    loop_note(0, 250);
    start_loop();
}

void tune_spider_loop() {
    begin_loop();
    for (int f = 5000; f <= 7500; f += 500)
        loop_note(uint16_t(f), 20);
    loop_note(0, 40);
    for (int f = 6000; f >= 4500; f -= 500)
        loop_note(uint16_t(f), 25);
    loop_note(0, 40);
    start_loop();
}

void tune_beetle_loop() {
    begin_loop();
    for (int f = 200; f <= 298; f += 7)
        loop_note(uint16_t(f), 0);
    loop_note(0, 25);
    for (int f = 200; f >= 101; f -= 3)
        loop_note(uint16_t(f), 0);
    loop_note(0, 25);
    start_loop();
}
