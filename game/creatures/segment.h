// The Snarlwyrm chain: segments that follow their leader cell by cell; a head steers.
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
    int8_t steps_left;
    uint8_t rising;
    uint8_t alive;
    uint8_t direction;
    uint8_t next_direction;
    Segment* leader;

    Segment();
    void update();
    void move(uint8_t dir);
};

constexpr int segment_capacity = 201;
extern Segment segments[segment_capacity];
extern uint8_t segment_grid[40 * 25];

void setup_chain();
