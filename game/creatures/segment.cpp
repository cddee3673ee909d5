// The Snarlwyrm chain. Every live segment moves one pixel a frame on the 8-pixel cell
// lattice; followers replay their leader's directions one cell behind, and a head (a
// segment whose leader is dead) chooses its next cell on each boundary, treating mushrooms
// and segments alike as obstacles.
#include "game/creatures/segment.h"

#include "game/creatures/segment_art.h"
#include "game/game_state.h"
#include "game/playfield.h"
#include "platform/sound.h"
#include "platform/timer.h"
#include "platform/video.h"

uint8_t segment_grid[40 * 25];

namespace {

constexpr int16_t cell = 8;
constexpr int16_t status_line_bottom = 7; // pixel rows 0..7 are never restored or drawn
constexpr int16_t visible_top = status_line_bottom + 1;
constexpr int16_t zone_top_y = 144;   // a head climbs only below this row
constexpr int16_t eat_threshold = 10; // random_below(1000) above this: eat, else dive

// What a pixel step in each direction does: the change of (x, y) and the lines of 8 pixels
// that the image leaves behind, as offsets from the position before the step (-1: none).
struct Motion {
    int8_t dx;
    int8_t dy;
    int8_t row;    // the row y + row is restored
    int8_t column; // the column x + column is restored
};

constexpr Motion motions[12] = {
    {0, 0, -1, -1}, // no direction
    {-1, 0, -1, 7}, // LEFT
    {1, 0, -1, 0},  // RIGHT
    {0, 1, 0, -1},  // DOWN_THEN_RIGHT
    {0, 1, 0, -1},  // DOWN_THEN_LEFT
    {0, -1, 7, -1}, // UP_THEN_RIGHT
    {0, -1, 7, -1}, // UP_THEN_LEFT
    {-1, 1, 0, 7},  // DIVE_LEFT
    {1, 1, 0, 0},   // DIVE_RIGHT
    {0, 1, 0, -1},  // ENTER
    {1, -1, 7, 0},  // CLIMB_RIGHT
    {-1, -1, 7, 7}, // CLIMB_LEFT
};

const Motion& motion_of(uint8_t dir) {
    return motions[dir < 12 ? dir : 0];
}

// The half-turns change image halfway through the cell, which makes the segment wriggle.
const uint8_t* image_for(uint8_t dir, int8_t steps_left) {
    bool first_half = steps_left > 4;
    switch (dir) {
    case RIGHT:
        return segment_right_image;
    case DOWN_THEN_RIGHT:
        return first_half ? segment_down_image_a : segment_down_image_b;
    case DOWN_THEN_LEFT:
        return first_half ? segment_down_image_b : segment_down_image_a;
    case UP_THEN_RIGHT:
        return first_half ? segment_up_image_a : segment_up_image_b;
    case UP_THEN_LEFT:
        return first_half ? segment_up_image_b : segment_up_image_a;
    case DIVE_LEFT:
        return segment_down_image_a;
    case DIVE_RIGHT:
        return segment_down_image_b;
    case CLIMB_RIGHT:
        return segment_up_image_b;
    case CLIMB_LEFT:
        return segment_up_image_a;
    default: // LEFT and ENTER
        return segment_left_image;
    }
}

// A cell the head may move into: no mushroom of any kind and no segment.
bool cell_free(int column, int row) {
    return grid_cell(column, row) == 0 && segment_cell(column, row) == 0;
}

} // namespace

// x and leader are left for setup_chain.
Segment::Segment()
    : y(0), steps_left(8), rising(0), alive(1), direction(ENTER), next_direction(ENTER) {}

void setup_chain() {
    for (int i = 1; i < segment_count; ++i) {
        Segment& s = segments[i];
        s.alive = 1;
        s.steps_left = 8;
        s.next_direction = ENTER;
        s.direction = ENTER;
        s.rising = 1;
        s.y = 0;
    }
    segments[0].alive = 0;

    Segment& head = segments[1];
    head.direction = uint8_t(DOWN_THEN_RIGHT + random_below(2));
    head.x = int16_t(cell * (random_below(38) + 1));

    segments[0].leader = &segments[0];
    for (int i = 0; i <= segment_count - 2; ++i)
        segments[i + 1].leader = &segments[i];

    // The followers wait in single file above the screen, in the head's column.
    for (int i = 2; i < segment_count; ++i) {
        segments[i].y = int16_t(segments[i - 1].y - cell);
        segments[i].x = head.x;
    }
    segments[2].next_direction = head.direction;

    segments_left = int16_t(segment_count - 1);
    for (uint8_t& c : segment_grid)
        c = 0;
}

void Segment::update() {
    int16_t cx = int16_t(x >> 3);
    int16_t cy = int16_t(y >> 3);
    // Dead records go on clearing the cell they were shot in.
    if (y > status_line_bottom) segment_cell(cx, cy) = 0;
    if (!alive) return;

    if (leader->alive || steps_left != 0) {
        if (steps_left == 0) {
            direction = next_direction;
            next_direction = leader->direction;
            steps_left = 8;
        }
    } else {
        steer(cx, cy);
    }
    move(direction);
    --steps_left;

    // Only the shot's point is tested, not shot_active: two segments over the same point in
    // one frame are both shot.
    if (shot_x >= x && shot_x <= x + 7 && shot_y >= y && shot_y <= y + 7) {
        shot_down();
        return;
    }
    if (player_x - 7 < x && x < player_x + 7 && player_y - 7 < y && y < player_y + 7) {
        player_hit = 1;
    }
}

void Segment::shot_down() {
    award_points(segment_points);
    shot_active = 0;
    alive = 0;
    --segments_left;
    tune_segment_hit();
    restore_background_clipped(x, y, cell, cell, visible_top);
    // The mushroom goes where most of the segment was; never into the status row.
    int16_t row = int16_t((y + 3) >> 3);
    if (row == 0) row = 1;
    append_redraw(int16_t((x + 3) >> 3), row, 4);
}

void Segment::move(uint8_t dir) {
    const Motion& m = motion_of(dir);
    if (m.row >= 0) restore_background_clipped(x, int16_t(y + m.row), cell, 1, visible_top);
    if (m.column >= 0) restore_background_clipped(int16_t(x + m.column), y, 1, cell, visible_top);

    x = int16_t(x + m.dx);
    y = int16_t(y + m.dy);
    if (y > status_line_bottom) segment_cell(x >> 3, y >> 3) = 1;

    // Row by row, so that a segment dropping in appears below the status line a row at a time.
    draw_sprite_clipped(x, y, image_for(dir, steps_left), cell, cell, visible_top);
}

bool Segment::left_open(int16_t cx, int16_t cy) const {
    return x > 7 && cell_free(cx - 1, cy);
}
bool Segment::right_open(int16_t cx, int16_t cy) const {
    return x < segment_max_x && cell_free(cx + 1, cy);
}
bool Segment::up_open(int16_t cx, int16_t cy) const {
    return y > zone_top_y && cell_free(cx, cy - 1);
}
bool Segment::down_open(int16_t cx, int16_t cy) const {
    return y < segment_max_y && cell_free(cx, cy + 1);
}

uint8_t Segment::steer_left(int16_t cx, int16_t cy) {
    if (left_open(cx, cy)) return LEFT;
    bool at_right_edge = x >= segment_max_x;
    if (rising == 0) {
        if (down_open(cx, cy)) return DOWN_THEN_RIGHT;
        if (up_open(cx, cy)) {
            rising = 1;
            return UP_THEN_RIGHT;
        }
        if (right_open(cx, cy)) return RIGHT;
        if (y >= segment_max_y) return at_right_edge ? CLIMB_LEFT : CLIMB_RIGHT;
        // Boxed in above the bottom row: nearly always eat the way ahead, else dive.
        if (random_below(1000) > eat_threshold) {
            if (x > 7) {
                append_redraw(int16_t(cx - 1), cy, 0);
                return LEFT;
            }
            append_redraw(int16_t(cx + 1), cy, 0);
            return RIGHT;
        }
        rising = 1;
        return at_right_edge ? DIVE_LEFT : DIVE_RIGHT;
    }
    if (up_open(cx, cy)) return UP_THEN_RIGHT;
    if (down_open(cx, cy)) {
        rising = 0;
        return DOWN_THEN_RIGHT;
    }
    if (right_open(cx, cy)) return RIGHT;
    if (y > zone_top_y) {
        rising = 0;
        return at_right_edge ? CLIMB_LEFT : CLIMB_RIGHT;
    }
    return at_right_edge ? DIVE_LEFT : DIVE_RIGHT;
}

uint8_t Segment::steer_right(int16_t cx, int16_t cy) {
    if (right_open(cx, cy)) return RIGHT;
    bool away_from_left_edge = x > 7;
    if (rising == 0) {
        if (down_open(cx, cy)) return DOWN_THEN_LEFT;
        if (up_open(cx, cy)) {
            rising = 1;
            return UP_THEN_LEFT;
        }
        if (left_open(cx, cy)) return LEFT;
        if (y >= segment_max_y) return away_from_left_edge ? CLIMB_LEFT : CLIMB_RIGHT;
        if (random_below(1000) > eat_threshold) {
            if (x < segment_max_x) {
                append_redraw(int16_t(cx + 1), cy, 0);
                return RIGHT;
            }
            append_redraw(int16_t(cx - 1), cy, 0);
            return LEFT;
        }
        rising = 1;
        return away_from_left_edge ? DIVE_LEFT : DIVE_RIGHT;
    }
    if (up_open(cx, cy)) return UP_THEN_LEFT;
    if (down_open(cx, cy)) {
        rising = 0;
        return DOWN_THEN_LEFT;
    }
    if (left_open(cx, cy)) return LEFT;
    if (y > zone_top_y) {
        rising = 0;
        return away_from_left_edge ? CLIMB_LEFT : CLIMB_RIGHT;
    }
    return away_from_left_edge ? DIVE_LEFT : DIVE_RIGHT;
}

void Segment::steer(int16_t cx, int16_t cy) {
    uint8_t next = direction;
    switch (direction) {
    case LEFT:
    case DOWN_THEN_LEFT: // a half-turn is done: run sideways the way it names
    case UP_THEN_LEFT:
        next = steer_left(cx, cy);
        break;
    case RIGHT:
    case DOWN_THEN_RIGHT:
    case UP_THEN_RIGHT:
        next = steer_right(cx, cy);
        break;
    // Dives and climbs zigzag one cell diagonally each way until their row limit, through
    // whatever lies there.
    case DIVE_LEFT:
        next = y >= segment_max_y ? UP_THEN_LEFT : DIVE_RIGHT;
        break;
    case DIVE_RIGHT:
        next = y >= segment_max_y ? UP_THEN_RIGHT : DIVE_LEFT;
        break;
    case CLIMB_RIGHT:
        next = y > zone_top_y ? CLIMB_LEFT : DOWN_THEN_RIGHT;
        break;
    case CLIMB_LEFT:
        next = y > zone_top_y ? CLIMB_RIGHT : DOWN_THEN_LEFT;
        break;
    case ENTER:
        next = uint8_t(DOWN_THEN_RIGHT + random_below(2));
        rising = 0;
        break;
    default:
        break;
    }
    direction = next;
    steps_left = 8;
}
