// A segment of the chain: a pale green bead with bright eyes towards where it is going and red
// legs. The bead keeps to the light end of its ramp, so the chain shows on every level.
// The sideways pair and the two wriggle frames of a vertical move are mirrors of each other;
// climbing is diving turned upside down.
#include "game/creatures/segment_art.h"

#include "game/pixel_art.h"

namespace {

using pixel_art::flip;
using pixel_art::Ink;
using pixel_art::mirror;
using pixel_art::paint;

// Greens: the rim (o), the bead (g), its shaded underside (G), its light (H) and sheen (L);
// pale cyan eyes (W) with dark pupils (p) and mouth (c), red legs (r, R).
constexpr Ink segment_key[] = {{'o', 0x2C}, {'g', 0x36}, {'G', 0x32}, {'H', 0x39}, {'L', 0x3B},
                               {'c', 0x8D}, {'W', 0x99}, {'p', 0x87}, {'r', 0x0D}, {'R', 0x16}};

constexpr auto right = paint<8, 8>({"..oggo..", //
                                    ".oHLHgg.", //
                                    "ogLHggWW", //
                                    "ogHgggWp", //
                                    "oggggGGc", //
                                    ".oGGGGo.", //
                                    "..R..R..", //
                                    ".r..r..."},
                                   segment_key);

constexpr auto down_a = paint<8, 8>({"..oggo..", //
                                     "Roggggo.", //
                                     ".oHLggo.", //
                                     ".gLHggGR", //
                                     "RgHgggG.", //
                                     ".oggGGo.", //
                                     "..WpWp..", //
                                     "...cc..."},
                                    segment_key);
constexpr auto down_b = mirror(down_a);

} // namespace

const uint8_t segment_right_image[64] = PIXEL_ART_64(right);
const uint8_t segment_left_image[64] = PIXEL_ART_64(mirror(right));
const uint8_t segment_down_image_a[64] = PIXEL_ART_64(down_a);
const uint8_t segment_down_image_b[64] = PIXEL_ART_64(down_b);
const uint8_t segment_up_image_a[64] = PIXEL_ART_64(flip(down_a));
const uint8_t segment_up_image_b[64] = PIXEL_ART_64(flip(down_b));
