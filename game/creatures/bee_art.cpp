// The bee, dropping head first: a striped yellow body and two beats of its pale wings.
#include "game/creatures/bee_art.h"

#include "game/pixel_art.h"

namespace {

using pixel_art::Ink;
using pixel_art::paint;

// Yellows (d, y, Y), black stripes and eyes (k), wings (w, W), a glint in the eyes (e).
constexpr Ink bee_key[] = {{'d', 0x6A}, {'y', 0x70}, {'Y', 0x74}, {'k', 0xE0},
                           {'w', 0xDA}, {'W', 0xDE}, {'e', 0xDE}};

constexpr auto wings_up = paint<8, 8>({"...kk...", //
                                       "ww.yy.ww", //
                                       "wWyYYyWw", //
                                       ".wkkkkw.", //
                                       "..yYYy..", //
                                       "..kkkk..", //
                                       "..kyyk..", //
                                       "..e..e.."},
                                      bee_key);
constexpr auto wings_down = paint<8, 8>({"...kk...", //
                                         "...yy...", //
                                         "..yYYy..", //
                                         "wwkkkkww", //
                                         "WwyYYywW", //
                                         ".wkkkkw.", //
                                         "..kyyk..", //
                                         "..e..e.."},
                                        bee_key);

} // namespace

const uint8_t bee_images[2][64] = {PIXEL_ART_64(wings_up), PIXEL_ART_64(wings_down)};
