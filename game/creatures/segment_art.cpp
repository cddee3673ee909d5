// A segment of the chain: a green bead with pale eyes towards where it is going and red legs.
// The sideways pair and the two wriggle frames of a vertical move are mirrors of each other;
// climbing is diving turned upside down.
#include "game/creatures/segment_art.h"

#include "game/pixel_art.h"

namespace {

using pixel_art::flip;
using pixel_art::Ink;
using pixel_art::mirror;
using pixel_art::paint;

// Greens from shade (o) to sheen (L), cyan eyes (W) with dark pupils (p), red legs (r, R).
constexpr Ink segment_key[] = {{'o', 0x29}, {'g', 0x2C}, {'G', 0x2F}, {'H', 0x32}, {'L', 0x37},
                               {'c', 0x8B}, {'W', 0x97}, {'p', 0x87}, {'r', 0x0C}, {'R', 0x10}};

constexpr auto right = paint<8, 8>({"..oggg..", //
                                    ".oGGHHg.", //
                                    "ogGHLHWW", //
                                    "ogGGHGWp", //
                                    "ogGGGGGc", //
                                    ".oggggo.", //
                                    "..R..R..", //
                                    ".r..r..."},
                                   segment_key);

constexpr auto down_a = paint<8, 8>({"..oggo..", //
                                     "Rogggo..", //
                                     ".ogGHgo.", //
                                     ".gGHLGgR", //
                                     "RgGHGGg.", //
                                     ".oGGGGo.", //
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
