// Earwigs: the crossing on the upper band, rows 16..80.
#include "game/creatures/earwig.h"

#include "game/creatures/crossing.h"
#include "game/creatures/earwig_art.h"
#include "platform/sound.h"
#include "platform/video.h"

namespace {
constexpr CrossingKind earwig_kind{16, 9, earwig_images, tune_earwig};
} // namespace

Earwig::Earwig() {
    active = 0;
    timer = new_counter();
    timer->value = 0;
}

// Reuses the counter taken in the constructor, zeroing it instead of requesting another.
void Earwig::reset() {
    active = 0;
    timer->value = 0;
}

void Earwig::update() {
    cross(*this, earwig_kind);
}

// Needs x, y and image set beforehand: the constructor and reset leave them alone, and active is
// not tested here.
void Earwig::draw() {
    draw_sprite_clipped(x, y, image, crosser_width, crosser_height, 0);
}
