// The beetle from above, walking to the right: a pale shining shell split down its back, a
// black head with a bright eye and legs that swap with every step. The shell keeps to the
// light end of its ramp, so the beetle shows on every level and on the zone's brown. The
// left-facing frames are mirrors.
#include "game/creatures/beetle_art.h"

#include "game/pixel_art.h"

namespace {

using pixel_art::Ink;
using pixel_art::mirror;
using pixel_art::paint;

// Shell (m), its light side (M) and sheen (S), the seam and rim (d); head (k), eye (e),
// legs (l).
constexpr Ink beetle_key[] = {{'m', 0xB6}, {'M', 0xB9}, {'S', 0xBD}, {'d', 0xA9},
                              {'k', 0xE0}, {'e', 0xDE}, {'l', 0xD6}};

constexpr auto step_a = paint<8, 8>({".l..l.l.", //
                                     "..mMMm..", //
                                     ".mMSSmkk", //
                                     "mMSmmmke", //
                                     "dddddkkk", //
                                     "mmmmmmke", //
                                     ".dmmmdk.", //
                                     "l..l..l."},
                                    beetle_key);
constexpr auto step_b = paint<8, 8>({"l..l..l.", //
                                     "..mMMm..", //
                                     ".mMSSmkk", //
                                     "mMSmmmke", //
                                     "dddddkkk", //
                                     "mmmmmmke", //
                                     ".dmmmdk.", //
                                     ".l..l.l."},
                                    beetle_key);

} // namespace

const uint8_t beetle_images[4][64] = {PIXEL_ART_64(step_a), PIXEL_ART_64(step_b),
                                      PIXEL_ART_64(mirror(step_a)), PIXEL_ART_64(mirror(step_b))};
