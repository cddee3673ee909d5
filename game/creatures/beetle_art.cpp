// The beetle from above, walking to the right: a shining magenta shell split down its back,
// a black head and legs that swap with every step. The left-facing frames are mirrors.
#include "game/creatures/beetle_art.h"

#include "game/pixel_art.h"

namespace {

using pixel_art::Ink;
using pixel_art::mirror;
using pixel_art::paint;

// Shell magentas (m, M), its sheen (S) and seam (d); head (k), eye (e), legs (l).
constexpr Ink beetle_key[] = {{'m', 0xAA}, {'M', 0xAE}, {'S', 0xB6}, {'d', 0xA5},
                              {'k', 0xE0}, {'e', 0xDE}, {'l', 0xD4}};

constexpr auto step_a = paint<8, 8>({".l..l.l.", //
                                     "..mmmm..", //
                                     ".mMSSMkk", //
                                     "mMSMMMke", //
                                     "dddddkkk", //
                                     "mMMMMMke", //
                                     ".mmmmmk.", //
                                     "l..l..l."},
                                    beetle_key);
constexpr auto step_b = paint<8, 8>({"l..l..l.", //
                                     "..mmmm..", //
                                     ".mMSSMkk", //
                                     "mMSMMMke", //
                                     "dddddkkk", //
                                     "mMMMMMke", //
                                     ".mmmmmk.", //
                                     ".l..l.l."},
                                    beetle_key);

} // namespace

const uint8_t beetle_images[4][64] = {PIXEL_ART_64(step_a), PIXEL_ART_64(step_b),
                                      PIXEL_ART_64(mirror(step_a)), PIXEL_ART_64(mirror(step_b))};
