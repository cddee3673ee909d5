// The Snarlwyrm chain: segments that follow their leader cell by cell; a head steers.
// setup_chain is called by the game run at each life and level; update by the frame loop
// for records 0 .. segment_count - 1 in index order, so a leader moves before its follower.
#pragma once
#include <cstdint>

enum Direction : uint8_t {
    LEFT = 1,
    RIGHT = 2,
    DOWN_THEN_RIGHT = 3,
    DOWN_THEN_LEFT = 4,
    UP_THEN_RIGHT = 5,
    UP_THEN_LEFT = 6,
    DIVE_LEFT = 7,
    DIVE_RIGHT = 8,
    ENTER = 9,
    CLIMB_RIGHT = 10,
    CLIMB_LEFT = 11,
};

class Segment {
  public:
    int16_t x;
    int16_t y;
    int8_t steps_left; // pixel steps left in the current cell; 0 on a cell boundary
    uint8_t rising;    // a head's climbing mode
    uint8_t alive;
    uint8_t direction;
    uint8_t next_direction; // what a follower takes at its next boundary
    Segment* leader;

    Segment();
    void update();
    void move(uint8_t dir);

  private:
    // A head on a cell boundary picks the direction of its next cell.
    void steer(int16_t cx, int16_t cy);
    uint8_t steer_left(int16_t cx, int16_t cy);
    uint8_t steer_right(int16_t cx, int16_t cy);
    bool left_open(int16_t cx, int16_t cy) const;
    bool right_open(int16_t cx, int16_t cy) const;
    bool up_open(int16_t cx, int16_t cy) const;
    bool down_open(int16_t cx, int16_t cy) const;
    void shot_down();
};

constexpr int segment_capacity = 201;
extern Segment segments[segment_capacity];

// Which cells hold a segment's top-left pixel, laid out like mushroom_grid (column * 25 + row).
extern uint8_t segment_grid[40 * 25];
inline uint8_t& segment_cell(int column, int row) {
    return segment_grid[column * 25 + row];
}

// On a boundary a segment's x is within 0..segment_max_x and its y at most segment_max_y.
constexpr int16_t segment_max_x = 312;
constexpr int16_t segment_max_y = 192;
constexpr uint16_t segment_points = 200;

void setup_chain();
