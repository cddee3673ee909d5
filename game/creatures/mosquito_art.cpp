// The mosquito, drifting down and to the left: a pale body under two raised glassy wings, a
// ringed abdomen trailing up behind, the proboscis reaching for the corner it is heading to
// and long legs hanging below. Body and wings keep to the light end of their ramps, so the
// mosquito shows on every level. The outer ring stays empty, so one diagonal step of the
// image covers everything it showed before.
#include "game/creatures/mosquito_art.h"

#include "game/pixel_art.h"

namespace {

using pixel_art::Ink;
using pixel_art::mirror;
using pixel_art::paint;

// Body (b) and head (h), wings (w, W), proboscis (B), eye (e), abdomen rings (a, A),
// legs (l, L), the wings' root (m).
constexpr Ink mosquito_key[] = {{'B', 0x07}, {'e', 0x10}, {'b', 0x18}, {'h', 0x19},
                                {'w', 0x1B}, {'W', 0x1C}, {'l', 0xA6}, {'L', 0xA7},
                                {'m', 0xA8}, {'a', 0xAC}, {'A', 0xB0}};

constexpr auto left = paint<8, 8>({"........", //
                                   ".WW..A..", //
                                   ".WwWa...", //
                                   "..wbb...", //
                                   ".LhbbwW.", //
                                   "..eh.WW.", //
                                   ".BL.L...", //
                                   "........"},
                                  mosquito_key);

} // namespace

const uint8_t mosquito_left_image[64] = PIXEL_ART_64(left);
const uint8_t mosquito_right_image[64] = PIXEL_ART_64(mirror(left));
