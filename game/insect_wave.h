// The insect wave: 45 seconds of the other creatures without the chain, on reaching
// every fifth level.
#pragma once

#include "platform/timer.h"

extern UserCounter* insect_timer;
extern UserCounter* insect_frame_timer;
constexpr uint16_t insect_wave_ticks = 22500;
constexpr uint16_t insect_frame_ticks = 4;

void insect_wave();
