// The shooter and its shot. Each step moves the shooter at most one pixel across and
// one up or down toward the mouse, and the shot one pixel up; the frame loop steps them
// six times a frame.
#include "game/player.h"

#include "game/game_state.h"
#include "game/player_art.h"
#include "game/playfield.h"
#include "platform/mouse.h"
#include "platform/sound.h"
#include "platform/video.h"

const uint8_t* player_image = player_loaded_image;

namespace {

constexpr int16_t sprite_size = 8;
constexpr int16_t shot_width = 2;
constexpr int16_t shot_height = 8;
constexpr int16_t shot_top = 8;    // the highest row a shot reaches: just below the status line
constexpr int16_t shot_barrel = 3; // the shot leaves the barrel, columns 3 and 4 of the image
constexpr uint8_t hardened = 5;

// The cell under a probe point. Play keeps every probe on the grid through the mouse
// ranges; a point off the grid counts as occupied so the shooter can never leave it.
bool occupied(int x, int y) {
    int column = x >> 3, row = y >> 3;
    if (column < 0 || column >= grid_columns || row < 0 || row >= grid_rows) return true;
    return grid_cell(column, row) != 0;
}

void fly_shot() {
    --shot_y;
    draw_sprite(shot_x, shot_y, shot_image, shot_width, shot_height);
    restore_background(shot_x, int16_t(shot_y + shot_height), shot_width, 1);
    int16_t column = int16_t(shot_x >> 3);
    int16_t row = int16_t((shot_y + 3) >> 3);
    uint8_t value = grid_cell(column, row);
    if (value == 0) return;
    if (value != hardened) {
        award_points(1);
        append_redraw(column, row, uint8_t(value - 1));
        tune_mushroom_hit();
    }
    shot_active = 0;
    restore_background(shot_x, shot_y, shot_width, shot_height);
    player_image = player_loaded_image;
    shot_x = no_shot;
}

void end_or_fire_shot(uint16_t buttons) {
    // A shot that reached the top, or that a creature took, is still on the screen.
    if (shot_x != no_shot) {
        restore_background(shot_x, shot_y, shot_width, shot_height);
        shot_x = no_shot;
    }
    if (buttons != 0) {
        // Drawn first by the next step, one pixel higher.
        shot_active = 1;
        shot_x = int16_t(player_x + shot_barrel);
        shot_y = int16_t(player_y - 1);
        player_image = player_empty_image;
        tune_shot();
    } else {
        player_image = player_loaded_image;
        shot_y = 1;
        shot_x = no_shot;
        shot_active = 0;
    }
}

} // namespace

void draw_player(char edge) {
    draw_sprite(player_x, player_y, player_image);
    switch (edge) {
    case 'L':
        restore_background(int16_t(player_x - 1), player_y, 1, sprite_size);
        break;
    case 'R':
        restore_background(int16_t(player_x + sprite_size), player_y, 1, sprite_size);
        break;
    case 'T':
        restore_background(player_x, int16_t(player_y - 1), sprite_size, 1);
        break;
    default:
        // Standing on the bottom row, the line below is off the screen.
        if (player_y + sprite_size < screen_height)
            restore_background(player_x, int16_t(player_y + sprite_size), sprite_size, 1);
        break;
    }
}

void player_step() {
    machine::MouseRegisters mouse = mouse_call(machine::mouse_function::position);
    uint16_t buttons = mouse.bx;
    int16_t mx = int16_t(mouse.cx);
    int16_t my = int16_t(mouse.dx);

    if (shot_active && shot_y != shot_top)
        fly_shot();
    else
        end_or_fire_shot(buttons);

    draw_player('B');

    if (player_hit != 0 && player_can_die != 0) {
        player_hit = 0;
        // Every touch takes a man, a second one in the frame too (the count may go below
        // 0): the lives go on only while men are left.
        --men_left;
        wave_running = 0;
        tune_player_death();
        return;
    }

    // Across toward the pointer, probing the cell just beyond the image at its row 3.
    int16_t tx = int16_t(mx >> 1);
    int probe_y = player_y + 3;
    if (tx > player_x && !occupied(player_x + sprite_size, probe_y)) {
        ++player_x;
        draw_player('L');
    } else if (tx < player_x && !occupied(player_x - 1, probe_y)) {
        --player_x;
        draw_player('R');
    }

    // Down probes pixel row player_y + 4, so a shooter moving down stops with its lower
    // half over the top of an occupied cell; up stops flush under one.
    int16_t ty = my;
    int probe_x = player_x + 3;
    if (ty > player_y && !occupied(probe_x, player_y + 4)) {
        ++player_y;
        draw_player('T');
    } else if (ty < player_y && !occupied(probe_x, player_y - 1)) {
        --player_y;
        draw_player('B');
    }
}
