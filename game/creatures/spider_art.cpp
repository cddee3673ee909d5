// The spider seen from above: a round body in the full colour of its ramp with a dark
// saddle, four staring eyes and eight legs, a lighter colour, that step through three
// positions. Where one of the two falls dark on a level (the body when its colour is blue,
// the legs on the zone when theirs is), the other stands out, so the spider shows on every
// level and on the zone.
#include "game/creatures/spider_art.h"

#include "game/pixel_art.h"

namespace {

using pixel_art::Ink;
using pixel_art::paint;

// The four corner pixels stay transparent: a diagonal step does not restore the old
// image's corner. Legs (l), body (g) with its markings (k), eyes white (w), blue (b),
// pale (e), pupils (p). Only the legs differ from frame to frame.
constexpr Ink spider_key[] = {{'l', 0xD5}, {'g', 0x30}, {'k', 0x20}, {'w', 0x1F},
                              {'b', 0x53}, {'e', 0xDC}, {'p', 0xF5}};

constexpr auto stride_a = paint<16, 8>({".ll..........ll.", //
                                        "l..l..gggg..l..l", //
                                        "l...lgwbbwgl...l", //
                                        "..lllgpeepglll..", //
                                        ".l....gkkg....l.", //
                                        "l.lllgkggkglll.l", //
                                        ".l...ggkkgg...l.", //
                                        ".l....gggg....l."},
                                       spider_key);
constexpr auto stride_b = paint<16, 8>({"................", //
                                        ".ll...gggg...ll.", //
                                        "l..llgwbbwgll..l", //
                                        "l...lgpeepgl...l", //
                                        "..ll..gkkg..ll..", //
                                        ".l..lgkggkgl..l.", //
                                        "l..l.ggkkgg.l..l", //
                                        "..l...gggg...l.."},
                                       spider_key);
constexpr auto stride_c = paint<16, 8>({".l............l.", //
                                        ".l....gggg....l.", //
                                        "..lllgwbbwglll..", //
                                        ".l...gpeepg...l.", //
                                        "l.lll.gkkg.lll.l", //
                                        "....lgkggkgl....", //
                                        "..ll.ggkkgg.ll..", //
                                        ".l....gggg....l."},
                                       spider_key);

} // namespace

const uint8_t spider_images[3][128] = {PIXEL_ART_128(stride_a), PIXEL_ART_128(stride_b),
                                       PIXEL_ART_128(stride_c)};
