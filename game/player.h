// The shooter and its shot: six steps a frame toward the mouse, firing while a button
// is held.
#pragma once
#include <cstdint>

extern const uint8_t* player_image; // player_loaded_image or player_empty_image

void player_step();
// edge: 'L', 'R', 'T' or 'B', the side whose line of 8 pixels the image has just left.
void draw_player(char edge);
