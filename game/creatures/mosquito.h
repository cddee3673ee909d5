// Mosquitos: 8 x 8, drifting diagonally down while the player zone holds mushrooms.
#pragma once
#include <cstdint>

class Mosquito {
  public:
    int16_t x;
    int16_t y;
    uint8_t active;
    uint8_t heading_right;

    Mosquito();
    void reset();
    void update();
};

constexpr int mosquito_capacity = 21;
extern Mosquito mosquitos[mosquito_capacity];
