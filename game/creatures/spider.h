// Spiders: 16 x 8, jittering across the bottom of the field, eating mushrooms.
#pragma once
#include <cstdint>

#include "platform/timer.h"

enum SpiderMove : uint8_t {
    MOVE_UP = 1,
    MOVE_DOWN = 2,
    MOVE_UP_LEFT = 3,
    MOVE_DOWN_LEFT = 4,
    MOVE_UP_RIGHT = 5,
    MOVE_DOWN_RIGHT = 6,
};

class Spider {
  public:
    int16_t x;
    int16_t y;
    int16_t frame_index;
    int16_t frame_timer;
    const uint8_t* frame;
    uint8_t diagonal_steps;
    uint8_t vertical_steps;
    uint8_t active;
    uint8_t side;
    uint8_t move_code; // the current move ("move" in the records; move() is the method)
    uint8_t moving;
    UserCounter* counter;

    Spider();
    void reset();
    void update();
    void move();
};

constexpr int spider_capacity = 20;
constexpr uint16_t spider_wait_ticks = 7500;
extern Spider spiders[spider_capacity];
