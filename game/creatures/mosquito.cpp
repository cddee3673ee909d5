// Mosquitos: drop in above a random column and drift diagonally down, bouncing off the
// side edges. Shooting one lifts the whole field by a row.
#include "game/creatures/mosquito.h"

#include "game/creatures/mosquito_art.h"
#include "game/game_state.h"
#include "platform/sound.h"
#include "platform/timer.h"
#include "platform/video.h"

namespace {

constexpr int16_t mosquito_size = 8;
constexpr int16_t right_turn_x = 311;
constexpr int16_t out_y = 200;     // the image has left the screen's last row
constexpr int16_t visible_top = 8; // rows 0..7 are the status line
constexpr uint16_t mosquito_points = 1000;

} // namespace

Mosquito::Mosquito() {
    active = 0;
}

void Mosquito::reset() {
    active = 0;
    seed_random();
}

void Mosquito::update() {
    if (!active) {
        if (mosquito_release == 0) return;
        x = int16_t(8 * random_below(40));
        y = int16_t(-8 * random_below(25));
        heading_right = uint8_t(random_below(2));
        active = 1;
        tune_mosquito_drop();
        return;
    }

    // A turn takes a whole frame: no step, no drawing, no tests.
    const uint8_t* image;
    if (heading_right) {
        if (x >= right_turn_x) {
            heading_right = 0;
            return;
        }
        if (y == out_y) {
            active = 0;
            return;
        }
        ++x;
        ++y;
        image = mosquito_right_image;
    } else {
        if (x == 0) {
            heading_right = 1;
            return;
        }
        if (y == out_y) {
            active = 0;
            return;
        }
        --x;
        ++y;
        image = mosquito_left_image;
    }

    // The image's transparent ring covers the pixels the previous frame showed, so a
    // diagonal step needs no separate restore.
    draw_sprite_clipped(x, y, image, mosquito_size, mosquito_size, visible_top);

    if (x <= shot_x && shot_x <= x + 7 && y <= shot_y && shot_y <= y + 7) {
        shot_active = 0;
        active = 0;
        tune_mosquito_hit();
        award_points(mosquito_points);
        // The wipe takes the row under the image with it.
        restore_background_clipped(x, y, mosquito_size, mosquito_size + 1, visible_top);
        ++field_up_requests;
        return;
    }

    if (player_x - 7 < x && x < player_x + 7 && player_y - 7 < y && y < player_y + 7) {
        player_hit = 1;
    }
}
