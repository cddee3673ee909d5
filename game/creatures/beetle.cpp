// Beetles: in along row 120, down the edge, along the bottom, up at a random column and
// out on the far side, hardening every mushroom under their centre.
#include "game/creatures/beetle.h"

#include "game/creatures/beetle_art.h"
#include "game/creatures/crossing.h"
#include "game/game_state.h"
#include "game/playfield.h"
#include "platform/sound.h"
#include "platform/video.h"

namespace {

constexpr int16_t beetle_size = 8;
constexpr int beetle_image_bytes = beetle_size * beetle_size;
constexpr uint16_t beetle_points = 500;
constexpr int16_t walk_in_row = 120;
constexpr int16_t bottom_row = 192; // the bottom row of the field
constexpr int16_t highest_climb = 136;
constexpr uint8_t hardened = 5;

enum Leg : int16_t { walk_in, go_down, crawl, climb, walk_out };

void walk_over(Beetle& b) {
    b.active = 0;
    tune_march();
    b.timer->value = 0;
}

// Every leg change falls on a frame whose frame_timer is 7, so the turns land on
// multiples of 8 and the climb stops on row 136, 128 or 120.
bool climb_ends(const Beetle& b) {
    return b.frame_timer == 7 && b.y <= highest_climb &&
           (b.y == walk_in_row || random_below(3) == 0);
}

void walk_from_left(Beetle& b) {
    switch (b.leg) {
    case walk_in:
        ++b.x; // the new position covers every column the old one showed
        b.draw();
        if (b.x == 0) ++b.leg;
        break;
    case go_down:
        restore_background_clipped(b.x, b.y, beetle_size, 1, 0);
        ++b.y;
        b.draw();
        if (b.y == bottom_row) ++b.leg;
        break;
    case crawl:
        restore_background_clipped(b.x, b.y, 1, beetle_size, 0);
        ++b.x;
        b.draw();
        if (b.x == 312 || (b.frame_timer == 7 && b.x > 159 && random_below(20) == 0)) ++b.leg;
        break;
    case climb:
        restore_background_clipped(b.x, int16_t(b.y + 7), beetle_size, 1, 0);
        --b.y;
        b.draw();
        if (climb_ends(b)) ++b.leg;
        break;
    default:
        restore_background_clipped(b.x, b.y, 1, beetle_size, 0);
        ++b.x;
        b.draw();
        if (b.x == 320) walk_over(b);
        break;
    }
}

void walk_from_right(Beetle& b) {
    switch (b.leg) {
    case walk_in:
        --b.x;
        b.draw();
        if (b.x == 312) ++b.leg;
        break;
    case go_down:
        restore_background_clipped(b.x, b.y, beetle_size, 1, 0);
        ++b.y;
        b.draw();
        if (b.y == bottom_row) ++b.leg;
        break;
    case crawl:
        restore_background_clipped(int16_t(b.x + 7), b.y, 1, beetle_size, 0);
        --b.x;
        b.draw();
        if (b.x == 0 || (b.frame_timer == 7 && random_below(20) == 0 && b.x < 160)) ++b.leg;
        break;
    case climb:
        restore_background_clipped(b.x, int16_t(b.y + 7), beetle_size, 1, 0);
        --b.y;
        b.draw();
        if (climb_ends(b)) ++b.leg;
        break;
    default:
        restore_background_clipped(int16_t(b.x + 7), b.y, 1, beetle_size, 0);
        --b.x;
        b.draw();
        if (b.x == -8) walk_over(b);
        break;
    }
}

bool shot_in_box(const Beetle& b) {
    // shot_x 500 is the "no shot" mark: a beetle still off the right edge must not take it.
    return shot_x != no_shot && b.x <= shot_x && shot_x <= b.x + 7 && b.y <= shot_y &&
           shot_y <= b.y + 7;
}

} // namespace

Beetle::Beetle() {
    active = 0;
    timer = new_counter();
    timer->value = 0;
}

void Beetle::reset() {
    active = 0;
    timer->value = 0;
}

void Beetle::update() {
    if (active == 0) {
        if (timer->value < beetle_wait_ticks) return;
        active = 1;
        tune_beetle_loop();
        leg = walk_in;
        y = walk_in_row;
        from_left = random_below(2);
        if (from_left == 1) {
            x = int16_t(-8 - 8 * random_below(40));
            image = beetle_images[0];
        } else {
            x = int16_t(320 + 8 * random_below(40));
            image = beetle_images[2];
        }
        frame_timer = 0;
    }

    if (from_left == 1)
        walk_from_left(*this);
    else
        walk_from_right(*this);

    if (++frame_timer == 8) {
        frame_timer = 0;
        image = other_frame(image, beetle_images[0], beetle_image_bytes);
    }

    if (shot_in_box(*this)) {
        shot_active = 0;
        active = 0;
        tune_beetle_hit();
        tune_march();
        award_points(beetle_points);
        timer->value = 0;
        restore_background_clipped(x, y, beetle_size, beetle_size, 0);
    }

    // Also in the frame it was shot or walked off: the cell under its centre hardens,
    // and it is entered again every frame the centre stays there.
    if (x >= 0 && x <= 312) {
        auto column = int16_t((x + 4) / 8);
        auto row = int16_t((y + 4) / 8);
        if (grid_cell(column, row) != 0) append_redraw(column, row, hardened);
    }

    if (player_x - 7 < x && x < player_x + 7 && player_y - 7 < y && y < player_y + 7) {
        player_hit = 1;
    }
}

void Beetle::draw() {
    draw_sprite_clipped(x, y, image, beetle_size, beetle_size, 0);
}
