// A game: lives until the men run out or Esc, and inside a life the frame loop.
#pragma once
#include <cstdint>

extern char score_text[11];

// Lives until the men run out or Esc, then the wait for a key; the status line shows
// `best_score` as the best so far. The offer of the high-score table follows in the main
// flow. The console's text colour is left at the status line's.
void play_game(uint32_t best_score);
void run_frames();
// One pass of the frame loop: scrolls, the redraw list, the release flags, the retrace,
// the player and every creature, the status line and the frame's key.
void run_frame();
void reset_creatures();
void mouse_for_play();
void show_men();
void show_score(const char* text);
void award_extra_man();
// The right button's pause (frame step 1, also used by the insect wave).
void pause_if_right_button();
// At most one key: Esc ends the game, "s" toggles the sound (frame step 11).
void handle_frame_key();
