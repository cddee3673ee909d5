// Dragonflies: dive from above the screen along a swinging path of eight steps. One that
// leaves at the bottom pushes the whole field down a row.
#include "game/creatures/dragonfly.h"

#include "game/creatures/dragonfly_art.h"
#include "game/game_state.h"
#include "platform/timer.h"
#include "platform/video.h"

namespace {

constexpr int16_t dragonfly_width = 16;
constexpr int16_t dragonfly_height = 8;
constexpr int16_t out_y = 201;     // a dive ends once its top edge passes this row
constexpr int16_t visible_top = 8; // rows 0..7 are the status line
constexpr int16_t frames_per_image = 3;
constexpr uint16_t dragonfly_points = 1000;
// The hit box and the touch point sit 2 pixels right of and below the image's corner.
constexpr int hit_offset = 2;
constexpr int16_t hit_box_width = 20;
constexpr int16_t hit_box_height = 10;

void restore_box(int x, int y, int w, int h) {
    restore_background_clipped(int16_t(x), int16_t(y), int16_t(w), int16_t(h), visible_top);
}

const uint8_t* other_image(const uint8_t* image) {
    return image == dragonfly_images[0] ? dragonfly_images[1] : dragonfly_images[0];
}

} // namespace

// The steps as stored; steps 4..7 hold their rise, which update() turns into a fall.
Dragonfly::Dragonfly()
    : steps{{2, 1}, {1, 2}, {-1, 2}, {-2, 1}, {-2, -1}, {-1, -2}, {1, -2}, {2, -1}} {
    active = 0;
}

void Dragonfly::reset() {
    active = 0;
}

void Dragonfly::update() {
    if (!active) {
        if (dragonfly_release == 0) return;
        x = int16_t(16 * random_below(20));
        y = int16_t(-8 * random_below(25));
        step = random_below(8);
        step_length = int16_t(random_below(20) + 5);
        step_timer = step_length;
        active = 1;
        frame_timer = 0;
        image = random_below(2) != 0 ? dragonfly_images[0] : dragonfly_images[1];
    }

    // Wipe the edges the dive may leave behind: the top two rows, then the two outer
    // columns on each side.
    restore_box(x, y, dragonfly_width, 2);
    restore_box(x, y + 2, 2, 14);
    restore_box(x + 14, y + 2, 2, 14);

    const DragonflyStep& s = steps[step];
    x = int16_t(x + s.dx);
    y = int16_t(step <= 3 ? y + s.dy : y - s.dy);
    if (--step_timer < 1) {
        step_timer = step_length;
        step = int16_t(step == 7 ? 0 : step + 1);
    }

    if (y > out_y) {
        active = 0;
        ++field_down_requests;
        return;
    }

    draw();
    if (++frame_timer == frames_per_image) {
        frame_timer = 0;
        image = other_image(image);
    }

    int hx = x + hit_offset;
    int hy = y + hit_offset;
    if (hx <= shot_x && shot_x <= x + 17 && hy <= shot_y && shot_y <= y + 9) {
        shot_active = 0;
        active = 0;
        award_points(dragonfly_points);
        restore_box(x, y, hit_box_width, hit_box_height);
        return;
    }

    if (player_x - 15 < hx && hx < player_x + 7 && player_y - 7 < hy && hy < player_y + 7) {
        player_hit = 1;
    }
}

void Dragonfly::draw() {
    draw_sprite_clipped(x, y, image, dragonfly_width, dragonfly_height, visible_top);
}
