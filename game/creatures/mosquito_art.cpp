// The mosquito, drifting down and to the left: pale wings raised behind a red body, its
// proboscis reaching for the corner it is heading to. The outer ring stays empty, so one
// diagonal step of the image covers everything it showed before.
#include "game/creatures/mosquito_art.h"

#include "game/pixel_art.h"

namespace {

using pixel_art::Ink;
using pixel_art::mirror;
using pixel_art::paint;

// Wings (w, W), body reds dark to light (B, b, h, e), magentas for the abdomen (a, m, A)
// and the legs (l, L).
constexpr Ink mosquito_key[] = {{'B', 0x07}, {'b', 0x10}, {'h', 0x18}, {'e', 0x19},
                                {'w', 0x1B}, {'W', 0x1C}, {'l', 0xA6}, {'L', 0xA7},
                                {'a', 0xA8}, {'m', 0xAC}, {'A', 0xB0}};

constexpr auto left = paint<8, 8>({"........", //
                                   "...WW...", //
                                   "..WwW...", //
                                   ".ebbmaA.", //
                                   ".BL.L...", //
                                   ".BL..L..", //
                                   "..L..L..", //
                                   "........"},
                                  mosquito_key);

} // namespace

const uint8_t mosquito_left_image[64] = PIXEL_ART_64(left);
const uint8_t mosquito_right_image[64] = PIXEL_ART_64(mirror(left));
