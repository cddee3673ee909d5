// Beetles: 8 x 8, a five-leg walk down the edge, along the bottom and out, hardening
// the mushrooms they pass.
#pragma once
#include <cstdint>

#include "platform/timer.h"

class Beetle {
  public:
    int16_t x;
    int16_t y;
    uint8_t active;
    int16_t from_left;
    const uint8_t* image;
    int16_t leg;
    int16_t frame_timer;
    UserCounter* timer;

    Beetle();
    void reset();
    void update();
    void draw();
};

constexpr int beetle_capacity = 11;
constexpr uint16_t beetle_wait_ticks = 2500;
extern Beetle beetles[beetle_capacity];
