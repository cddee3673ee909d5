// Earwigs: harmless 16 x 8 targets crossing the upper field on their own timers.
// Worms share the crossing (worm.h), given their own band, images and tune.
#pragma once
#include <cstdint>

#include "platform/timer.h"

class Earwig {
  public:
    int16_t x;
    int16_t y;
    uint8_t active;
    int16_t from_left;
    const uint8_t* image;
    int16_t frame_timer;
    UserCounter* timer;

    Earwig();
    void reset();
    void update();
    void draw();
};

constexpr int earwig_capacity = 10;
constexpr uint16_t crossing_wait_ticks = 15000;
extern Earwig earwigs[earwig_capacity];
