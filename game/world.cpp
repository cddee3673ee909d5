// The objects that live for the whole run, built before the entry point in this order:
// the two frame buffers, the playfield, then the creature arrays, each element by
// element. Keeping them in one file fixes the order of their construction.
#include "game/creatures/bee.h"
#include "game/creatures/beetle.h"
#include "game/creatures/dragonfly.h"
#include "game/creatures/earwig.h"
#include "game/creatures/mosquito.h"
#include "game/creatures/segment.h"
#include "game/creatures/spider.h"
#include "game/creatures/worm.h"
#include "game/playfield.h"
#include "platform/video.h"

namespace {
// First of all; the main flow checks them before anything else.
[[maybe_unused]] const bool buffers_allocated = allocate_frame_buffers();
} // namespace

bool frame_buffers_ready() {
    return background_buffer != nullptr && picture_buffer != nullptr;
}

Playfield playfield;
Spider spiders[spider_capacity];
Bee bees[bee_capacity];
Mosquito mosquitos[mosquito_capacity];
Dragonfly dragonflies[dragonfly_capacity];
Earwig earwigs[earwig_capacity];
Beetle beetles[beetle_capacity];
Worm worms[worm_capacity];
Segment segments[segment_capacity];
