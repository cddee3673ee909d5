// Dragonflies: 16 x 8, swinging down; one leaving at the bottom pushes the field down.
#pragma once
#include <cstdint>

struct DragonflyStep {
    int16_t dx;
    int16_t dy;
};

class Dragonfly {
  public:
    int16_t x;
    int16_t y;
    uint8_t active;
    const uint8_t* image;
    int16_t frame_timer;
    int16_t step;
    int16_t step_length;
    int16_t step_timer;
    DragonflyStep steps[8];

    Dragonfly();
    void reset();
    void update();
    void draw();
};

constexpr int dragonfly_capacity = 21;
extern Dragonfly dragonflies[dragonfly_capacity];
