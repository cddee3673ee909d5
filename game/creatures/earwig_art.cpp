// The earwig, scuttling to the right: a long pale amber body, a dark red head, feelers in
// front, bright red forceps behind and six legs in two alternating sets. The body keeps to
// the light end of its ramp, so the earwig shows on every level. The left-facing frames are
// mirrors.
#include "game/creatures/earwig_art.h"

#include "game/pixel_art.h"

namespace {

using pixel_art::Ink;
using pixel_art::mirror;
using pixel_art::paint;

// Body ambers dark to light (a, b, B), head (h), forceps (f), feelers (n), legs (l).
constexpr Ink earwig_key[] = {{'a', 0x69}, {'b', 0x6D}, {'B', 0x77}, {'h', 0x0D},
                              {'f', 0x16}, {'n', 0xD8}, {'l', 0xD3}};

constexpr auto step_a = paint<16, 8>({"..............n.", //
                                      "ff...l...l..nn..", //
                                      "..f..bBBBBBbhh.n", //
                                      "..abbBBBBBBBBhhn", //
                                      "..f..abbbbbbahh.", //
                                      "ff..l...l...l...", //
                                      "................", //
                                      "................"},
                                     earwig_key);
constexpr auto step_b = paint<16, 8>({"..............n.", //
                                      "ff..l...l...nn..", //
                                      "..f..bBBBBBbhh.n", //
                                      "..abbBBBBBBBBhhn", //
                                      "..f..abbbbbbahh.", //
                                      "ff...l...l...l..", //
                                      "................", //
                                      "................"},
                                     earwig_key);

} // namespace

const uint8_t earwig_images[4][128] = {PIXEL_ART_128(step_a), PIXEL_ART_128(step_b),
                                       PIXEL_ART_128(mirror(step_a)),
                                       PIXEL_ART_128(mirror(step_b))};
