// Bees: falling straight down while the player zone is clear, planting mushrooms.
#pragma once
#include <cstdint>

class Bee {
  public:
    int16_t x;
    int16_t y;
    uint8_t active;
    uint8_t hits_left;
    int16_t frame_timer;
    const uint8_t* image;

    Bee();
    void reset();
    void update();
    void draw();
};

constexpr int bee_capacity = 21;
extern Bee bees[bee_capacity];
