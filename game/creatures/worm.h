// Worms: the earwig's crossing on a lower band, with their own images and tune.
#pragma once
#include <cstdint>

#include "platform/timer.h"

class Worm {
  public:
    int16_t x;
    int16_t y;
    uint8_t active;
    int16_t from_left;
    const uint8_t* image;
    int16_t frame_timer;
    UserCounter* timer;

    Worm();
    void reset();
    void update();
    void draw();
};

constexpr int worm_capacity = 10;
extern Worm worms[worm_capacity];
