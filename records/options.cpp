// The options screen: the four settings chosen with the arrow keys, and the creature
// counts of the chosen level below them.
#include "records/options.h"

#include <cstdio>

#include "game/game_state.h"
#include "machine/console.h"
#include "machine/keyboard.h"
#include "platform/console_text.h"
#include "platform/sound.h"
#include "platform/video.h"

namespace {

constexpr uint8_t cyan = 3, magenta = 5, brown = 6, white = 15;

constexpr int option_lines = 13;
constexpr int difficulty_line = 0, invincibility_line = 1, sound_line = 2, men_line = 3;
constexpr int exit_line = 12;

const char* const option_labels[option_lines] = {
    "Difficulty Level    : ", "Invincibility       : ", "Sound               : ",
    "Men                 : ", "Snarlwyrm Segments  : ", "Spiders             : ",
    "Dragonflies         : ", "Mosquitos           : ", "Bees                : ",
    "Beetles             : ", "Earwigs             : ", "Worms               : ",
    "Exit                  ",
};

// Minimum and maximum of each line's value. Only lines 0 to 3 and the Exit line can be
// selected; the counts below them are shown as the level table gives them.
constexpr int16_t option_limits[option_lines][2] = {
    {1, 500}, {0, 1},  {0, 1},  {1, 99}, {1, 200}, {0, 20}, {0, 20},
    {0, 20},  {0, 20}, {0, 10}, {0, 10}, {0, 10},  {0, 99},
};

// The globals behind lines 0 to 11; the Exit line's value is the screen's own.
int16_t* const option_globals[option_lines - 1] = {
    &start_level,     &player_can_die, &sound_enabled, &men_option,   &segment_count, &spider_count,
    &dragonfly_count, &mosquito_count, &bee_count,     &beetle_count, &earwig_count,  &worm_count,
};

int next_selection(int selected, uint8_t scan) {
    if (scan == machine::scan_up) {
        if (--selected < 0) selected = exit_line;
        if (selected > men_line && selected < exit_line) selected = men_line;
    } else if (scan == machine::scan_down) {
        if (++selected > exit_line) selected = 0;
        if (selected > men_line) selected = exit_line;
    }
    return selected;
}

} // namespace

void draw_options(int selected) {
    for (int i = 0; i < option_lines; ++i) {
        char number[8];
        const char* value = number;
        if (i == invincibility_line)
            value = player_can_die ? "OFF" : "ON ";
        else if (i == sound_line)
            value = sound_enabled ? "ON " : "OFF";
        else if (i == exit_line)
            value = "   ";
        else
            std::snprintf(number, sizeof number, "%i", *option_globals[i]);

        if (i == selected) machine::console_text_background(cyan);
        machine::console_goto(6, i + 3);
        console_printf("%s%3s", option_labels[i], value);
        machine::console_text_background(magenta);
    }
}

void options_screen() {
    int16_t values[option_lines];
    for (int i = 0; i < exit_line; ++i)
        values[i] = *option_globals[i];
    values[exit_line] = 0;

    set_video_mode(1);
    machine::console_text_background(brown);
    screen_off();
    machine::console_clear_screen();
    machine::console_text_background(magenta);
    machine::console_text_colour(white);
    machine::console_goto(6, 1);
    console_printf("O P T I O N S   S C R E E N");

    int selected = difficulty_line;
    set_level_counts();
    machine::console_cursor(machine::CursorShape::hidden);
    draw_options(selected);
    screen_on();

    for (;;) {
        uint8_t key = machine::keyboard_read();
        if (key != machine::key_extended) {
            if (selected == exit_line && key == machine::key_enter) return;
            continue;
        }
        uint8_t scan = machine::keyboard_read();
        selected = next_selection(selected, scan);
        int16_t& value = values[selected];
        if (scan == machine::scan_left)
            --value;
        else if (scan == machine::scan_right)
            ++value;
        if (value < option_limits[selected][0])
            value = option_limits[selected][1];
        else if (value > option_limits[selected][1])
            value = option_limits[selected][0];

        // Sound takes effect at once: the timer tick reads sound_enabled. Switched off, it
        // also silences the speaker, as "s" does in play: the tick no longer steps the
        // queues, so nothing else would end a note that is sounding.
        const int16_t sound_before = sound_enabled;
        for (int i = 0; i < exit_line; ++i)
            *option_globals[i] = values[i];
        if (sound_before != 0 && sound_enabled == 0) speaker_off();
        level = start_level;
        set_level_counts();
        draw_options(selected);
    }
}
