// The stage the spider, mosquito, bee and dragonfly tests share: mode 0x13, one
// background colour, a screen painted with a marker no drawing writes, quiet sound queues,
// an empty field and the shot and shooter where a frame starts them.
#pragma once
#include <cstdint>
#include <cstring>

#include "game/game_state.h"
#include "game/playfield.h"
#include "machine/testing.h"
#include "platform/sound.h"
#include "platform/timer.h"
#include "platform/video.h"

namespace flyer_stage {

constexpr uint8_t background_colour = 0x77; // what a restored pixel shows
constexpr uint8_t untouched = 0xEE;         // what no drawing has written

inline uint8_t& pixel(int x, int y) {
    return screen[y * screen_width + x];
}

inline void prepare() {
    machine::testing::reset_machine();
    set_video_mode(0x13);
    if (effect_queue == nullptr) alloc_sound_queues();
    effect_count = effect_pos = effect_active = 0;
    loop_count = loop_pos = loop_active = 0;
    std::memset(background_buffer, background_colour, frame_bytes);
    std::memset(screen, untouched, frame_bytes);
    std::memset(mushroom_grid, 0, sizeof mushroom_grid);
    redraw_count = 0;
    shot_x = no_shot;
    shot_y = 1;
    shot_active = 0;
    player_x = 158;
    player_y = 192;
    player_hit = 0;
    score = 0;
    extra_man_points = 0;
    random_seed(1);
}

} // namespace flyer_stage
