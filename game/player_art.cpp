// The shooter: a squat turret whose open barrel (columns 3 and 4) shows the shot while it is
// loaded, and the shot itself, a slanted streak hottest in its middle.
#include "game/player_art.h"

#include "game/pixel_art.h"

namespace {

using pixel_art::overlay;
using pixel_art::paint;

// One colour per row, deep blue at the muzzle paling towards the base.
constexpr auto empty = paint<8, 8>(
    {"........", //
     "..1..1..", //
     "..2..2..", //
     ".33..33.", //
     "444..444", //
     "55555555", //
     "6.6666.6", //
     "77....77"},
    {{'1', 0x52}, {'2', 0x54}, {'3', 0x56}, {'4', 0x58}, {'5', 0x5A}, {'6', 0x5C}, {'7', 0x5E}});

constexpr auto shot = paint<2, 8>({".a", //
                                   ".b", //
                                   "cc", //
                                   "dd", //
                                   "dd", //
                                   "cc", //
                                   "b.", //
                                   "a."},
                                  {{'a', 0x07}, {'b', 0x09}, {'c', 0x0B}, {'d', 0x0D}});

// The shot sits in the barrel: columns 3 and 4.
constexpr auto loaded = overlay(empty, shot, 3, 0);

} // namespace

const uint8_t player_empty_image[64] = PIXEL_ART_64(empty);
const uint8_t player_loaded_image[64] = PIXEL_ART_64(loaded);
const uint8_t shot_image[16] = PIXEL_ART_16(shot);
