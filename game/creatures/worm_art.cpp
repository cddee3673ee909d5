// The worm, crawling to the right: a pale pink ringed body that lies flat and then humps up
// to pull its tail along. The body keeps to the light end of its ramp, so the worm shows on
// every level. The left-facing frames are mirrors.
#include "game/creatures/worm_art.h"

#include "game/pixel_art.h"

namespace {

using pixel_art::Ink;
using pixel_art::mirror;
using pixel_art::paint;

// Pinks dark to light (p, P, L), rings (r), head (h), eye (k).
constexpr Ink worm_key[] = {{'p', 0x16}, {'P', 0x18}, {'L', 0x1B},
                            {'r', 0x0B}, {'h', 0x17}, {'k', 0xE0}};

constexpr auto flat = paint<16, 8>({"................", //
                                    "................", //
                                    "................", //
                                    "................", //
                                    "................", //
                                    "..LLPLLPLLPLLLk.", //
                                    "pPPrPPrPPrPPPPPh", //
                                    ".pppppppppppppp."},
                                   worm_key);
constexpr auto humped = paint<16, 8>({"................", //
                                      "................", //
                                      ".....LLLL.......", //
                                      "....LPPrPL......", //
                                      "...LPrp.pPL.....", //
                                      "..LPrp...pPLLLk.", //
                                      "pPPrp.....prPPPh", //
                                      ".ppp.......pppp."},
                                     worm_key);

} // namespace

const uint8_t worm_images[4][128] = {PIXEL_ART_128(flat), PIXEL_ART_128(humped),
                                     PIXEL_ART_128(mirror(flat)), PIXEL_ART_128(mirror(humped))};
