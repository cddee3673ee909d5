// Bees: fall straight down a random column while the player zone is clear, whistling a
// falling note and now and then planting a whole mushroom. Two hits bring one down.
#include "game/creatures/bee.h"

#include "game/creatures/bee_art.h"
#include "game/game_state.h"
#include "game/playfield.h"
#include "platform/sound.h"
#include "platform/timer.h"
#include "platform/video.h"

namespace {

constexpr int16_t bee_size = 8;
constexpr int16_t out_y = 201;
constexpr int16_t visible_top = 8; // rows 0..7 are the status line
constexpr int16_t frames_per_image = 8;
constexpr uint16_t bee_points = 300;
// Planting keeps to grid rows 1..23: never the status line, never the bottom row.
constexpr int16_t plant_top_y = 8;
constexpr int16_t plant_bottom_y = 191;
constexpr uint8_t planted_value = 4;

} // namespace

Bee::Bee() {
    image = bee_images[0];
    active = 0;
    frame_timer = frames_per_image;
}

void Bee::reset() {
    image = bee_images[0];
    active = 0;
    frame_timer = frames_per_image;
    seed_random();
}

void Bee::update() {
    if (!active) {
        if (bee_release == 0) return;
        y = int16_t(-8 * random_below(25));
        frame_timer = frames_per_image;
        hits_left = 2;
        x = int16_t(8 * random_below(40));
        active = 1;
    }

    if (y < shot_y && shot_y < y + 7 && x < shot_x && shot_x < x + 7) {
        --hits_left;
        shot_active = 0;
    }

    if (hits_left == 0) {
        active = 0;
        award_points(bee_points);
        restore_background_clipped(x, y, bee_size, bee_size, visible_top);
        return;
    }

    if (y == out_y) {
        active = 0;
    } else {
        ++y;
        draw();
        // The whistle falls from 1642 Hz as the bee comes into view to 42 Hz below it.
        if (y >= 1) play_note(uint16_t(1650 - 8 * y), 1);
        if (--frame_timer < 0) frame_timer = frames_per_image;
        if (y >= plant_top_y && y <= plant_bottom_y && random_below(200) < 5) {
            append_redraw(int16_t(x / 8), int16_t(y / 8), planted_value);
        }
    }

    if (player_x - 7 < x && x < player_x + 7 && player_y - 7 < y && y < player_y + 7) {
        player_hit = 1;
    }
}

void Bee::draw() {
    if (frame_timer == 0) image = image == bee_images[0] ? bee_images[1] : bee_images[0];

    draw_sprite_clipped(x, y, image, bee_size, bee_size, visible_top);
    // The line the bee has just left.
    restore_background_clipped(x, int16_t(y - 1), bee_size, 1, visible_top);
}
