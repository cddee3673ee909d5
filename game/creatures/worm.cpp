// Worms: the crossing on the band just above the player zone, rows 112, 120 and 128.
#include "game/creatures/worm.h"

#include "game/creatures/crossing.h"
#include "game/creatures/worm_art.h"
#include "platform/sound.h"
#include "platform/video.h"

namespace {
constexpr CrossingKind worm_kind{112, 3, worm_images, tune_worm};
} // namespace

Worm::Worm() {
    active = 0;
    timer = new_counter();
    timer->value = 0;
}

void Worm::reset() {
    active = 0;
    timer->value = 0;
}

void Worm::update() {
    cross(*this, worm_kind);
}

void Worm::draw() {
    draw_sprite_clipped(x, y, image, crosser_width, crosser_height, 0);
}
