// The program's spine: the argument, the start-up order, the menu loop and the
// shutdown order. Also the shell's screens.
#pragma once
#include <cstdint>

int main_flow(int argc, char** argv);
// Menu choice 2: a game, then the offer of a place in the high-score table, made only at
// Difficulty Level 1, Invincibility OFF and Men 8.
void play_game_and_offer();

void check_requirements();
void report_processor();
void report_video_system();
int processor_class();
int coprocessor_class();
int video_system();
int mouse_present();

int title_menu();
int poll_hot_zones(int16_t* x, int16_t* y);
void show_picture();

void closing_screen();
