// The table of the twenty best games on the 40-column text screen, and name entry.
#pragma once
#include <cstdint>

void show_high_scores();
// The place of the final score, with a gap opened there; 20 when it does not qualify.
int find_high_score_place();
// The same for any table and score.
struct HighScoreTable;
int open_high_score_place(HighScoreTable& table, uint32_t points);
void enter_high_score(int place);

void draw_high_score_headings();
void draw_high_score_row(int i);
void edit_name_field(int place);
void edit_date_field(int place);
int read_entry_key();
