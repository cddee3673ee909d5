// The crossing that earwigs and worms share: a 16 x 8 walker that comes out beyond one
// side edge on its kind's band of rows, walks one pixel a frame and leaves beyond the
// other edge. The walkers keep to their bands, clear of the status line and the bottom
// edge, so only the side edges clip their drawing (top row 0).
#pragma once
#include <cstdint>

#include "game/creatures/earwig.h" // crossing_wait_ticks
#include "game/game_state.h"
#include "platform/timer.h"
#include "platform/video.h"

constexpr int16_t crosser_width = 16;
constexpr int16_t crosser_height = 8;
constexpr int crosser_image_bytes = crosser_width * crosser_height;
constexpr uint16_t crosser_points = 2000;

// What tells one crossing kind from another.
struct CrossingKind {
    int16_t first_row; // the band: first_row + 8 * random_below(row_choices)
    int16_t row_choices;
    const uint8_t (*images)[crosser_image_bytes]; // right-facing 0, 1; left-facing 2, 3
    void (*tune)();                               // played when one is shot
};

// The other walking frame of the same facing: images are stored in pairs.
const uint8_t* other_frame(const uint8_t* image, const uint8_t* first_image, int image_bytes);

// The shot's point lies strictly inside the box of a crosser at (x, y).
inline bool crosser_hit(int16_t x, int16_t y) {
    // shot_x 500 is the "no shot" mark: a walker off the right edge must not take it.
    return shot_x != no_shot && x < shot_x && shot_x < x + 15 && y < shot_y && shot_y < y + 7;
}

// One frame of one crosser. Crosser is a record with the fields x, y, active, from_left,
// image, frame_timer and timer and a draw() method.
template <class Crosser> void cross(Crosser& c, const CrossingKind& kind) {
    if (c.active == 0) {
        if (c.timer->value < crossing_wait_ticks) return;
        c.active = 1;
        // Row, side, then column: the order in which the numbers are drawn.
        c.y = int16_t(kind.first_row + 8 * random_below(kind.row_choices));
        c.from_left = random_below(2);
        if (c.from_left == 1) {
            c.x = int16_t(-16 - 16 * random_below(20));
            c.image = kind.images[0];
        } else {
            c.x = int16_t(320 + 16 * random_below(20));
            c.image = kind.images[2];
        }
        c.frame_timer = 0;
    }

    if (c.frame_timer == 8) {
        c.image = other_frame(c.image, kind.images[0], crosser_image_bytes);
        c.frame_timer = 0;
    }

    if (c.from_left == 1) {
        if (c.x > 320) {
            c.active = 0;
            c.timer->value = 0;
        } else {
            restore_background_clipped(c.x, c.y, 1, crosser_height, 0); // the column it leaves
            ++c.x;
            c.draw();
        }
    } else {
        if (c.x < -15) {
            c.active = 0;
            c.timer->value = 0;
        } else {
            restore_background_clipped(int16_t(c.x + 15), c.y, 1, crosser_height, 0);
            --c.x;
            c.draw();
        }
    }

    ++c.frame_timer;

    if (crosser_hit(c.x, c.y)) {
        restore_background_clipped(c.x, c.y, crosser_width, crosser_height, 0);
        c.active = 0;
        c.timer->value = 0;
        kind.tune();
        award_points(crosser_points);
        shot_active = 0;
    }
}
