// The options screen: Difficulty Level, Invincibility, Sound and Men, and the counts.
#pragma once

void options_screen();
void draw_options(int selected);
