// Spiders: each waits on its own tick counter, then jitters across rows 112..199 from one
// side edge to the other, eating the mushrooms of the player zone under it.
#include "game/creatures/spider.h"

#include "game/creatures/spider_art.h"
#include "game/game_state.h"
#include "game/playfield.h"
#include "platform/sound.h"
#include "platform/timer.h"
#include "platform/video.h"

namespace {

constexpr int16_t spider_width = 16;
constexpr int16_t spider_height = 8;
constexpr int16_t entry_y = 136;
constexpr int16_t top_y = 112;    // highest row a spider climbs to
constexpr int16_t bottom_y = 192; // lowest
// A diagonal may pass the last fully visible column only on its way through the entry
// height: upward from 144 or downward from 128.
constexpr int16_t gate_up_y = 144;
constexpr int16_t gate_down_y = 128;
constexpr int16_t left_gate_x = 0;
constexpr int16_t right_gate_x = 304;
constexpr int16_t left_out_x = -16;
constexpr int16_t right_out_x = 320;
constexpr uint8_t steps_per_move = 16;
constexpr int16_t frames_per_image = 8;
constexpr uint16_t spider_points = 500;

struct MoveShape {
    int8_t dx;
    int8_t dy;
    bool diagonal;
};

// Indexed by move code; code 0 is never a move.
constexpr MoveShape move_shapes[7] = {
    {0, 0, false}, {0, -1, false}, {0, 1, false}, {-1, -1, true},
    {-1, 1, true}, {1, -1, true},  {1, 1, true},
};

// True when the move's own edge condition holds at (x, y).
bool move_blocked(uint8_t code, int16_t x, int16_t y) {
    switch (code) {
    case MOVE_UP:
        return y == top_y;
    case MOVE_DOWN:
        return y == bottom_y;
    case MOVE_UP_LEFT:
        return y == top_y || (x == left_gate_x && y != gate_up_y);
    case MOVE_DOWN_LEFT:
        return y == bottom_y || (x == left_gate_x && y != gate_down_y);
    case MOVE_UP_RIGHT:
        return y == top_y || (x == right_gate_x && y != gate_up_y);
    case MOVE_DOWN_RIGHT:
        return y == bottom_y || (x == right_gate_x && y != gate_down_y);
    default:
        return true;
    }
}

} // namespace

Spider::Spider() {
    counter = new_counter();
    counter->value = 0;
    active = 0;
    vertical_steps = 0;
    diagonal_steps = 0;
    frame_index = 0;
    seed_random();
    frame_timer = frames_per_image;
    frame = spider_images[0];
}

void Spider::reset() {
    active = 0;
    vertical_steps = 0;
    diagonal_steps = 0;
    counter->value = 0;
    frame_index = 0;
    seed_random();
}

void Spider::update() {
    if (!active) {
        if (counter->value >= spider_wait_ticks) {
            active = 1;
            tune_spider_loop();
            side = uint8_t(random_below(2));
            diagonal_steps = 0;
            vertical_steps = 0;
            if (side == 0) {
                x = left_out_x;
                move_code = MOVE_UP_RIGHT;
            } else {
                x = right_out_x;
                move_code = MOVE_UP_LEFT;
            }
            y = entry_y;
            moving = 1;
        }
        return;
    }

    move();

    if ((side == 1 && x == left_out_x) || (side == 0 && x == right_out_x)) {
        active = 0;
        tune_march();
        counter->value = 0;
    }

    // The hit, the eating and the touch are tested at the last position even when the
    // spider has just gone.
    if (y < shot_y && shot_y < y + spider_height && x < shot_x && shot_x < x + 15) {
        active = 0;
        tune_march();
        tune_spider_hit();
        counter->value = 0;
        restore_background_clipped(x, y, spider_width, spider_height, 0);
        shot_active = 0;
        award_points(spider_points);
    }

    if (x >= 0 && x <= right_gate_x && y >= zone_top_row * 8) {
        int16_t row = int16_t((y + 4) >> 3);
        const int16_t columns[2] = {int16_t((x + 4) >> 3), int16_t((x + 12) >> 3)};
        for (int16_t column : columns) {
            if (grid_cell(column, row) != 0) append_redraw(column, row, 0);
        }
    }

    if (player_x - 15 < x && x < player_x + 7 && player_y - 7 < y && y < player_y + 7) {
        player_hit = 1;
    }
}

void Spider::move() {
    if (!moving) {
        vertical_steps = 0;
        diagonal_steps = 0;
        moving = 1;
        int d = shot_x - x;
        if (side == 0) {
            // The shot's column over the spider or just ahead of it: dodge up or down.
            if (0 < d && d < 28) {
                move_code = uint8_t(1 + random_below(2));
            } else {
                constexpr uint8_t choices[4] = {MOVE_DOWN_RIGHT, MOVE_UP_RIGHT, MOVE_DOWN, MOVE_UP};
                move_code = choices[random_below(4)];
            }
        } else {
            if (-12 < d && d < 0) {
                move_code = uint8_t(1 + random_below(2));
            } else {
                constexpr uint8_t choices[4] = {MOVE_UP, MOVE_DOWN, MOVE_UP_LEFT, MOVE_DOWN_LEFT};
                move_code = choices[random_below(4)];
            }
        }
    }

    const MoveShape& shape = move_shapes[move_code];
    uint8_t& count = shape.diagonal ? diagonal_steps : vertical_steps;
    if (count >= steps_per_move || move_blocked(move_code, x, y)) {
        // The step that ends a move neither moves nor draws the spider.
        moving = 0;
        return;
    }
    ++count;
    x = int16_t(x + shape.dx);
    y = int16_t(y + shape.dy);

    if (frame_timer == frames_per_image) {
        frame_index = int16_t(frame_index == 2 ? 0 : frame_index + 1);
        frame = spider_images[frame_index];
        frame_timer = 0;
    }
    ++frame_timer;

    draw_sprite_clipped(x, y, frame, spider_width, spider_height, 0);

    // The line just left behind, then the column beside it, 8 pixels high. The corner
    // where the two meet after a diagonal step is not restored: the images keep their
    // four corner pixels transparent for that reason.
    auto left_row = int16_t(shape.dy < 0 ? y + spider_height : y - 1);
    restore_background_clipped(x, left_row, spider_width, 1, 0);
    auto left_column = int16_t(shape.dx > 0 ? x - 1 : x + spider_width);
    restore_background_clipped(left_column, y, 1, spider_height, 0);
}
