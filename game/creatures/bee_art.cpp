// The bee, dropping head first: a bright yellow body with black stripes and two beats of its
// pale wings. Body and wings keep to the light end of their ramps, so the bee shows on every
// level; the stripes are black on every level.
#include "game/creatures/bee_art.h"

#include "game/pixel_art.h"

namespace {

using pixel_art::Ink;
using pixel_art::paint;

// Body yellow (y) and its light (Y), black stripes, sting and eyes (k), wings (w, W).
constexpr Ink bee_key[] = {{'y', 0x76}, {'Y', 0x7B}, {'k', 0xE0}, {'w', 0xD8}, {'W', 0xDE}};

constexpr auto wings_up = paint<8, 8>({"...k....", //
                                       "wW.yy.Ww", //
                                       "WwyYyywW", //
                                       ".wkkkkw.", //
                                       "..yYyy..", //
                                       "..kyyk..", //
                                       "..yyyy..", //
                                       "..k..k.."},
                                      bee_key);
constexpr auto wings_down = paint<8, 8>({"...k....", //
                                         "...yy...", //
                                         "..yYyy..", //
                                         "wwkkkkww", //
                                         "WwyYyywW", //
                                         ".wkyykw.", //
                                         "..yyyy..", //
                                         "..k..k.."},
                                        bee_key);

} // namespace

const uint8_t bee_images[2][64] = {PIXEL_ART_64(wings_up), PIXEL_ART_64(wings_down)};
